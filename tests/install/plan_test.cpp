#include "install/plan.h"

#include <gtest/gtest.h>

#include "install/installer.h"
#include "install_helpers.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using itest::sha256_hex;
using itest::write_bytes;

const std::string kContent = "installed content";
const std::string kSameSize = "installed CONTENT";  // same length, other bytes

struct NeedsCase {
  const char* name;
  bool config;
  enum Disk { Missing, Matching, SameSizeChanged, OtherSize } disk;
  enum Rec { NoRecord, NoDigest, RecordMatches, RecordDiffers } rec;
  bool verify;
  bool manifest_caps;  // the manifest writes its digest in capitals
  bool needs;
  bool hashed;  // the file was hashed (progress done advanced)
};

void PrintTo(const NeedsCase& c, std::ostream* os) { *os << c.name; }

class NeedsTest : public ::testing::TestWithParam<NeedsCase> {};

TEST_P(NeedsTest, DecidesByTheRecordAndTheDisk) {
  const NeedsCase& c = GetParam();
  test::TempDir dir;
  std::string digest = sha256_hex(kContent);
  std::string manifest_digest = digest;
  if (c.manifest_caps)
    for (char& ch : manifest_digest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::vector<FileEntry> files{{"mod/a.bin", kContent.size(), manifest_digest, c.config}};
  switch (c.disk) {
    case NeedsCase::Missing: break;
    case NeedsCase::Matching: write_bytes(dir / "mod/a.bin", kContent); break;
    case NeedsCase::SameSizeChanged: write_bytes(dir / "mod/a.bin", kSameSize); break;
    case NeedsCase::OtherSize: write_bytes(dir / "mod/a.bin", kContent + "!"); break;
  }
  InstalledComponent record{"1", {}};
  if (c.rec == NeedsCase::RecordMatches) record.files["mod/a.bin"] = manifest_digest;
  if (c.rec == NeedsCase::RecordDiffers) record.files["mod/a.bin"] = sha256_hex("older");
  if (c.rec == NeedsCase::NoDigest) record.files["other"] = digest;
  const InstalledComponent* r = c.rec == NeedsCase::NoRecord ? nullptr : &record;

  JobProgressRef progress = new_job_progress();
  progress->start_phase("Checking", "", 100);
  std::vector<const FileEntry*> needs = files_needing_work(dir.path(), files, r, c.verify, progress);
  EXPECT_EQ(needs.size() == 1, c.needs);
  EXPECT_EQ(progress->snapshot().done != 0, c.hashed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NeedsTest,
    ::testing::Values(
        NeedsCase{"ConfigWithoutRecord", true, NeedsCase::Matching, NeedsCase::NoRecord, false, false, true, false},
        NeedsCase{"ConfigRecordWithoutDigest", true, NeedsCase::Matching, NeedsCase::NoDigest, false, false, true,
                  false},
        NeedsCase{"ConfigRecordDiffers", true, NeedsCase::Matching, NeedsCase::RecordDiffers, false, false, true,
                  false},
        NeedsCase{"ConfigMissing", true, NeedsCase::Missing, NeedsCase::RecordMatches, false, false, true, false},
        NeedsCase{"ConfigEditedIsTrusted", true, NeedsCase::SameSizeChanged, NeedsCase::RecordMatches, false, false,
                  false, false},
        NeedsCase{"ConfigEditedIsTrustedWhenVerifying", true, NeedsCase::OtherSize, NeedsCase::RecordMatches, true,
                  false, false, false},
        NeedsCase{"FileMissing", false, NeedsCase::Missing, NeedsCase::RecordMatches, false, false, true, false},
        NeedsCase{"FileOtherSize", false, NeedsCase::OtherSize, NeedsCase::RecordMatches, false, false, true, false},
        NeedsCase{"FileTrustedByRecord", false, NeedsCase::SameSizeChanged, NeedsCase::RecordMatches, false, false,
                  false, false},
        NeedsCase{"FileChangedFoundWhenVerifying", false, NeedsCase::SameSizeChanged, NeedsCase::RecordMatches, true,
                  false, true, true},
        NeedsCase{"FileWithoutRecordIsHashed", false, NeedsCase::Matching, NeedsCase::NoRecord, false, false, false,
                  true},
        NeedsCase{"FileWithoutRecordChanged", false, NeedsCase::SameSizeChanged, NeedsCase::NoRecord, false, false,
                  true, true},
        NeedsCase{"FileRecordDiffersButDiskMatches", false, NeedsCase::Matching, NeedsCase::RecordDiffers, false, false,
                  false, true},
        NeedsCase{"CapitalDigestNeverMatchesAHash", false, NeedsCase::Matching, NeedsCase::NoRecord, false, true, true,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Plan, PathsThatLeaveTheInstallAreSkipped) {
  test::TempDir dir;
  std::vector<FileEntry> files{{"../escape.bin", 3, sha256_hex("abc"), false},
                               {".orvandel/state.json", 3, sha256_hex("abc"), false},
                               {"ok.bin", 3, sha256_hex("abc"), false}};
  auto needs = files_needing_work(dir.path(), files, nullptr, true, new_job_progress());
  ASSERT_EQ(needs.size(), 1u);
  EXPECT_EQ(needs[0]->path, "ok.bin");
}

// A release large enough to have its files' metadata asked by several threads gets the
// answers of the walk one entry at a time, in the manifest's order, and the files that
// only a hash can settle are hashed in that order, the progress following each.
TEST(Plan, ALargeReleaseIsJudgedAsOneWalkWouldJudgeIt) {
  test::TempDir dir;
  const std::string good = "abc", other = "abd";
  const std::string d = sha256_hex(good);
  std::vector<FileEntry> files;
  InstalledComponent record{"1", {}};
  std::vector<std::string> want, hashed;
  for (int i = 0; i < 3000; ++i) {
    const std::string path = "mod/d" + std::to_string(i % 12) + "/f" + std::to_string(i) + ".bin";
    switch (i % 7) {
      case 0:  // trusted by its record
        write_bytes(dir / path, good);
        record.files[path] = d;
        break;
      case 1:  // missing
        record.files[path] = d;
        want.push_back(path);
        break;
      case 2:  // another size
        write_bytes(dir / path, good + "!");
        record.files[path] = d;
        want.push_back(path);
        break;
      case 3:  // leaves the install
        files.push_back({"../f" + std::to_string(i) + ".bin", 3, d, false});
        continue;
      case 4:  // a configuration file the player edited
        write_bytes(dir / path, other);
        record.files[path] = d;
        files.push_back({path, 3, d, true});
        continue;
      case 5:  // a configuration file gone
        record.files[path] = d;
        files.push_back({path, 3, d, true});
        want.push_back(path);
        continue;
      default:  // the right size without a record: a few are hashed, one of them changed
        if (i < 200) {
          write_bytes(dir / path, i == 104 ? other : good);
          hashed.push_back(path);
          if (i == 104) want.push_back(path);
        } else {
          record.files[path] = d;
          want.push_back(path);
        }
        break;
    }
    files.push_back({path, 3, d, false});
  }

  JobProgressRef progress = new_job_progress();
  progress->start_phase("Checking", "", 1000000);
  std::vector<std::string> got;
  for (const FileEntry* e : files_needing_work(dir.path(), files, &record, false, progress)) got.push_back(e->path);
  EXPECT_EQ(got, want);
  ProgressSnapshot s = progress->snapshot();
  EXPECT_EQ(s.done, 3 * hashed.size());
  EXPECT_EQ(s.detail, hashed.back());

  std::vector<std::string> walked;
  JobProgressRef quiet = new_job_progress();
  std::optional<std::size_t> at = find_file_needing_repair(dir.path(), files, &record, false, quiet, 0);
  for (; at; at = find_file_needing_repair(dir.path(), files, &record, false, quiet, *at + 1))
    walked.push_back(files[*at].path);
  EXPECT_EQ(walked, want);
}

TEST(Plan, DownloadSizeBySingleFilesOrWholeArchives) {
  Component single;
  single.files_url = "files/";
  single.files = {{"a", 10, "x", false}, {"b", 20, "y", false}};
  Component archived;
  archived.files = single.files;
  archived.archives = {{"a.zip", 1000, "z"}, {"b.zip", 500, "w"}};
  Component no_archives;
  no_archives.files = single.files;

  std::vector<const FileEntry*> one{&single.files[1]};
  EXPECT_EQ(component_download_size(one, single), 20u);
  EXPECT_EQ(component_download_size(one, archived), 1500u);
  EXPECT_EQ(component_download_size({}, archived), 0u);
  EXPECT_EQ(component_download_size(one, no_archives), 0u);
}

TEST(Plan, VerifyComponentsCountsEveryComponentAndLabelsTheBar) {
  test::TempDir dir;
  write_bytes(dir / "core.bin", kContent);
  write_bytes(dir / "extra.bin", kContent);
  std::string d = sha256_hex(kContent);
  Component core{"core",
                 "Core",
                 "1",
                 false,
                 std::nullopt,
                 "files/",
                 {},
                 {{"core.bin", kContent.size(), d, false}, {"gone.bin", 5, d, false}},
                 {}};
  Component extra{"extra",
                  "Extra",
                  "1",
                  false,
                  std::nullopt,
                  std::nullopt,
                  {{"x.zip", 777, d}},
                  {{"extra.bin", kContent.size(), d, false}, {"cfg.toml", 4, d, true}},
                  {}};
  std::map<std::string, InstalledComponent> installed{{"core", {"1", {{"core.bin", d}}}}};
  JobProgressRef progress = new_job_progress();
  Pending p = verify_components(progress, dir.path(), {core, extra}, installed);
  // core: gone.bin (5 bytes); extra: cfg.toml has no record, so its archive is needed.
  EXPECT_EQ(p, (Pending{2, 5 + 777}));
  ProgressSnapshot s = progress->snapshot();
  EXPECT_EQ(s.label, std::optional<std::string>("Checking Extra"));
  EXPECT_EQ(s.total, kContent.size() + 4);
  EXPECT_EQ(s.done, kContent.size());  // extra.bin had no record and was hashed

  EXPECT_EQ(verify_components(progress, dir.path(), {}, installed), (Pending{0, 0}));
}

// A file belongs to the first entry that names it (core's first), and is a configuration
// file when any entry lists it as one: the player's edit of it is no work for anyone.
TEST(Plan, AFileListedByTwoComponentsIsJudgedOnceAsItsFirstEntrySays) {
  test::TempDir dir;
  const std::string d = sha256_hex(kContent);
  auto make = [&](const char* id, bool config) {
    Component c;
    c.id = id;
    c.name = id;
    c.version = "1";
    c.files_url = "files/";
    c.files = {{"natives/user.ini", kContent.size(), d, config}};
    return c;
  };
  write_bytes(dir / "natives/user.ini", "the player's own settings");
  std::map<std::string, InstalledComponent> installed{{"core", {"1", {{"natives/user.ini", d}}}},
                                                      {"extra", {"1", {{"natives/user.ini", d}}}}};
  struct Case {
    const char* name;
    std::vector<Component> components;
  };
  const Case cases[] = {
      {"config in core, ordinary in extra", {make("core", true), make("extra", false)}},
      {"ordinary in core, config in extra", {make("core", false), make("extra", true)}},
      {"extra listed before core", {make("extra", false), make("core", true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify_components(new_job_progress(), dir.path(), c.components, installed), (Pending{0, 0}));
  }
  // Without a record the file is work once, for the entry that places it.
  EXPECT_EQ(verify_components(new_job_progress(), dir.path(), cases[0].components, {}), (Pending{1, kContent.size()}));
}

TEST(Plan, HasCoreComponent) {
  EXPECT_FALSE(has_core_component({}));
  EXPECT_FALSE(has_core_component({{"Core", {"1", {}}}}));
  EXPECT_TRUE(has_core_component({{"core", {"1", {}}}}));
}

}  // namespace
}  // namespace orv
