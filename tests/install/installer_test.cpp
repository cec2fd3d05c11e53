#include "install/installer.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/install_state.h"
#include "core/paths.h"
#include "install/plan.h"
#include "install_helpers.h"
#include "platform/fs_ops.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::Release;
using itest::sha256_hex;
using itest::write_bytes;
using itest::ZipItem;

class InstallerTest : public ::testing::Test {
 protected:
  test::TempDir work;
  fs::path site = work / "site";
  fs::path install = work / "install";
  Release release{site};
  std::unique_ptr<test::TestServer> server;
  InstallState state;

  void SetUp() override {
    fs::create_directories(site);
    fs::create_directories(install);
    server = std::make_unique<test::TestServer>(site);
  }
  std::string manifest_url() const { return server->url("/manifest.json"); }

  Result<InstallOutcome> install_one(const std::string& id, bool verify = false) {
    release.publish();
    return install_component(install, manifest_url(), release.parsed_component(id), state, verify, new_job_progress());
  }
};

TEST_F(InstallerTest, SingleFileModeInstallsRecordsAndThenFindsNothingToDo) {
  release.add_file("core", "mod/a.dll", "AAAA");
  release.add_file("core", "orvandel.me3", "profile = 1\n");
  auto first = install_one("core");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->files_placed, 2u);
  EXPECT_TRUE(first->kept_edits.empty());
  EXPECT_EQ(read_bytes(install / "mod/a.dll"), "AAAA");
  EXPECT_FALSE(fs::exists(install / ".orvandel/staging/core"));

  InstallState on_disk = load_install_state(install);
  ASSERT_EQ(on_disk.components.count("core"), 1u);
  EXPECT_EQ(on_disk.components["core"].files["mod/a.dll"], sha256_hex("AAAA"));

  auto second = install_one("core");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->files_placed, 0u);
}

TEST_F(InstallerTest, AComponentThatChangesNothingLeavesItsRecordToTheNextWrite) {
  release.add_file("core", "mod/a.dll", "AAAA");
  write_bytes(install / "mod/a.dll", "AAAA");  // right already: hashed, not placed
  auto first = install_one("core");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->files_placed, 0u);
  EXPECT_EQ(state.components["core"].files["mod/a.dll"], sha256_hex("AAAA"));
  EXPECT_FALSE(fs::exists(state_path(install)));

  // A component that places a file writes the state, with every record so far.
  release.add_file("extra", "x.bin", "X");
  auto second = install_one("extra");
  ASSERT_TRUE(second) << second.error();
  InstallState on_disk = load_install_state(install);
  EXPECT_EQ(on_disk.components.count("core"), 1u);
  EXPECT_EQ(on_disk.components.count("extra"), 1u);
}

TEST_F(InstallerTest, SingleFileModeFetchesNamesThatAreNotPlainInAnAddress) {
  std::vector<std::string> names = {"mod/sub dir/a b.bin", "mod/#1.bin", "mod/100%.bin", "mod/%41.bin",
                                    "mod/\xc3\xbc"
                                    "ber-\xe5\xad\x97.bin"};
  // '?' cannot be part of a file name everywhere (Windows refuses it).
  {
    std::ofstream probe(work / "what?.probe");
    if (probe) names.push_back("mod/what?.bin");
  }
  for (const std::string& n : names) release.add_file("core", n, "bytes of " + n);
  auto r = install_one("core");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->files_placed, names.size());
  for (const std::string& n : names) EXPECT_EQ(read_bytes(install / u8path(n)), "bytes of " + n) << n;
}

TEST_F(InstallerTest, ArchiveModeUnpacksOnlyNeededEntriesAndMatchesBackslashNames) {
  release.add_archive("core",
                      {{"mod\\b.bin", "BBBB"}, {"mod/c.bin", "CCCC"}, {"unlisted.txt", "zzz"}, {"folder/", ""}});
  release.list_file("core", "mod/b.bin", "BBBB");
  release.list_file("core", "mod/c.bin", "CCCC");
  write_bytes(install / "mod/c.bin", "CCCC");  // already right, hashed and left alone
  auto r = install_one("core");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->files_placed, 1u);
  EXPECT_EQ(read_bytes(install / "mod/b.bin"), "BBBB");
  EXPECT_FALSE(fs::exists(install / "unlisted.txt"));
  EXPECT_FALSE(fs::exists(install / ".orvandel/downloads/core-0.zip"));
}

TEST_F(InstallerTest, ANeededFileNoArchiveHoldsIsMissingFromTheRelease) {
  release.add_archive("core", {{"a.bin", "A"}});
  release.add_archive("core", {{"b.bin", "B"}});
  release.list_file("core", "a.bin", "A");
  release.list_file("core", "c.bin", "C");
  auto r = install_one("core");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "c.bin is missing from the release");

  // What an interrupted run left in the component's staging folder is never taken for the
  // release's file.
  write_bytes(install / ".orvandel/staging/core/c.bin", "C");
  InstallFolder folder = InstallFolder::open(install).value();
  EXPECT_TRUE(folder.staging_may_hold_leftovers());
  auto again =
      install_component(folder, manifest_url(), release.parsed_component("core"), state, false, new_job_progress());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "c.bin is missing from the release");
  EXPECT_FALSE(fs::exists(install / "c.bin"));
}

TEST_F(InstallerTest, ADamagedEntryOrAWrongDigestStopsBeforeAnythingIsPlaced) {
  release.add_archive("core", {{"a.bin", "right"}});
  release.list_file("core", "a.bin", "wrong");  // same size, other digest
  write_bytes(install / "a.bin", "older");
  auto r = install_one("core");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a.bin: checksum mismatch in archive");
  EXPECT_EQ(read_bytes(install / "a.bin"), "older");
}

// A ZIP archive of one deflated entry whose headers give `declared_size` and the CRC-32 of
// that many of its first bytes, whatever `data` holds: an entry whose data runs on past
// what its headers say.
void make_lying_zip(const fs::path& path, const std::string& name, const std::string& data,
                    std::uint64_t declared_size) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  auto tree = platform::OwnedTree::open_or_create(path.parent_path());
  auto file = tree->create_file(path.filename());
  ZipStream stream(std::move(*file), 0);
  zlib_filefunc64_def functions = stream.functions();
  zipFile zip = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, &functions);
  zip_fileinfo info{};
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_COMPRESSION, 1,
                          0);
  zipWriteInFileInZip(zip, packed.data(), static_cast<unsigned>(packed.size()));
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(declared_size));
  zipCloseFileInZipRaw64(zip, declared_size, crc);
  zipClose(zip, nullptr);
  ASSERT_FALSE(stream.file().commit(false));
}

// An archive's entry is unpacked only up to the size the release gives its file: one whose
// headers give another size is refused before a byte of it is written (a bomb that inflates
// to a hundred times its file's size, or one that holds less). Nothing of it stays in
// staging, and the archive goes too. One whose data runs on past what its headers say
// gives what they say and no more.
TEST_F(InstallerTest, AnArchiveEntryOfAnotherSizeThanItsFileIsRefusedAndLeavesNothing) {
  const std::string file(64 * 1024, 'z');
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string error;
  };
  const Case cases[] = {
      {"an entry a hundred times larger",
       [&](const fs::path& zip) {
         itest::make_zip(zip, {{"mod/a.bin", std::string(100 * file.size(), 'z')}});
       },
       "mod/a.bin: checksum mismatch in archive"},
      {"an entry one byte larger",
       [&](const fs::path& zip) {
         itest::make_zip(zip, {{"mod/a.bin", file + "z"}});
       },
       "mod/a.bin: checksum mismatch in archive"},
      {"an entry shorter, with the file's digest",
       [&](const fs::path& zip) {
         itest::make_zip(zip, {{"mod/a.bin", file}});
       },
       "mod/a.bin: checksum mismatch in archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    fs::remove_all(site);
    state = InstallState{};
    write_bytes(install / "mod/a.bin", "older");
    const fs::path zip = site / "archives/core-0.zip";
    c.make(zip);
    const std::string bytes = read_bytes(zip);
    release = Release(site, "1");
    nlohmann::json& comp = release.component("core");
    comp["archives"] = {{{"url", "archives/core-0.zip"}, {"size", bytes.size()}, {"sha256", sha256_hex(bytes)}}};
    // The shorter entry carries the file's digest, yet its size is not the file's.
    const bool shorter = std::string(c.name).starts_with("an entry shorter");
    comp["files"].push_back(
        {{"path", "mod/a.bin"}, {"size", shorter ? file.size() + 1 : file.size()}, {"sha256", sha256_hex(file)}});
    auto r = install_one("core");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(read_bytes(install / "mod/a.bin"), "older");
    EXPECT_EQ(itest::tree(install / ".orvandel"), (std::map<std::string, std::string>{}));
  }

  // Headers that give the file's size over data a hundred times longer: the reader stops
  // at what they give, which is the file.
  fs::remove_all(site);
  make_lying_zip(site / "archives/core-0.zip", "mod/a.bin", std::string(100 * file.size(), 'z'), file.size());
  const std::string bytes = read_bytes(site / "archives/core-0.zip");
  release = Release(site, "1");
  release.component("core")["archives"] = {
      {{"url", "archives/core-0.zip"}, {"size", bytes.size()}, {"sha256", sha256_hex(bytes)}}};
  release.list_file("core", "mod/a.bin", file);
  auto r = install_one("core");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(install / "mod/a.bin"), file);
}

// Entries are hashed while later ones unpack; what an entry-by-entry walk would stop at
// first is still what ends the install, and entries of many pieces are hashed whole.
TEST_F(InstallerTest, ArchiveEntriesAreJudgedInTheirStoredOrder) {
  std::string big(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 11);
  struct Case {
    const char* what;
    std::vector<ZipItem> entries;
    std::vector<std::pair<std::string, std::string>> listed;  // path, the bytes whose digest is listed
    std::string error;                                        // empty: the install succeeds
  };
  const Case cases[] = {
      {"entries larger than the pieces in flight",
       {{"big.bin", big}, {"small.bin", "S"}, {"big2.bin", big + "2"}},
       {{"big.bin", big}, {"small.bin", "S"}, {"big2.bin", big + "2"}},
       ""},
      {"a wrong digest, then an entry that climbs out",
       {{"a.bin", "right"}, {"../evil.bin", "EVIL"}},
       {{"a.bin", "wrong"}},
       "a.bin: checksum mismatch in archive"},
      {"two wrong digests",
       {{"a.bin", big}, {"b.bin", "B"}},
       {{"a.bin", big + "x"}, {"b.bin", "x"}},
       "a.bin: checksum mismatch in archive"},
      {"a sound entry, then a wrong one of many pieces",
       {{"a.bin", "A"}, {"b.bin", big}},
       {{"a.bin", "A"}, {"b.bin", big.substr(1) + "x"}},
       "b.bin: checksum mismatch in archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(site);
    fs::remove_all(install);
    release = Release(site);
    release.add_archive("core", c.entries);
    for (const auto& [path, bytes] : c.listed) release.list_file("core", path, bytes);
    state = InstallState{};
    auto r = install_one("core");
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      for (const auto& [path, bytes] : c.listed) EXPECT_EQ(read_bytes(install / path), bytes) << path;
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      for (const auto& [path, bytes] : c.listed) EXPECT_FALSE(fs::exists(install / path)) << path;
    }
  }
}

TEST_F(InstallerTest, AFailedDownloadNeverReplacesTheInstalledFile) {
  release.add_file("core", "a.bin", "new content");
  write_bytes(install / "a.bin", "old content");
  write_bytes(site / "files/core/a.bin", "bad content");  // the server now serves other bytes
  auto r = install_one("core");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("checksum mismatch, download corrupted"), std::string::npos) << r.error();
  EXPECT_EQ(read_bytes(install / "a.bin"), "old content");
  EXPECT_TRUE(state.components.empty());
}

TEST_F(InstallerTest, EditedConfigurationFilesKeepTheirEditsWithTheNewDefaultBeside) {
  release.add_file("core", "cfg/edited.toml", "default = 1\n", true);
  release.add_file("core", "cfg/untouched.toml", "default = 1\n", true);
  release.add_file("core", "cfg/unrecorded.ini", "x=1\n", true);
  release.add_file("core", "cfg/same.ini", "y=1\n", true);
  ASSERT_TRUE(install_one("core"));
  write_bytes(install / "cfg/edited.toml", "default = 2 # mine\n");
  // A config that was never recorded and differs from the default counts as the player's.
  state.components["core"].files.erase("cfg/unrecorded.ini");
  write_bytes(install / "cfg/unrecorded.ini", "x=mine\n");
  // A config without a record whose content already is the new default is just replaced.
  state.components["core"].files.erase("cfg/same.ini");

  Release next(site, "1.1.0");
  next.add_file("core", "cfg/edited.toml", "default = 3\n", true);
  next.add_file("core", "cfg/untouched.toml", "default = 3\n", true);
  next.add_file("core", "cfg/unrecorded.ini", "x=2\n", true);
  next.add_file("core", "cfg/same.ini", "y=1\n", true);
  release = next;
  auto r = install_one("core");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->kept_edits, (std::vector<std::string>{"cfg/edited.toml", "cfg/unrecorded.ini"}));
  EXPECT_EQ(r->files_placed, 2u);
  EXPECT_EQ(read_bytes(install / "cfg/edited.toml"), "default = 2 # mine\n");
  EXPECT_EQ(read_bytes(install / "cfg/edited.toml.new"), "default = 3\n");
  EXPECT_EQ(read_bytes(install / "cfg/untouched.toml"), "default = 3\n");
  EXPECT_EQ(read_bytes(install / "cfg/unrecorded.ini"), "x=mine\n");
  EXPECT_FALSE(fs::exists(install / "cfg/same.ini.new"));

  // The kept file is recorded with the manifest's digest, so the next check leaves it be.
  auto again = install_one("core");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->files_placed, 0u);
  EXPECT_TRUE(again->kept_edits.empty());
}

// The record vouches for a file however a later release spells its name: an untouched
// configuration file takes the new default, and only a real edit is kept.
TEST_F(InstallerTest, AConfigurationFileSpelledOtherwiseIsJudgedByItsRecord) {
  struct Case {
    const char* name;
    std::string spelling;
    bool windows_only;  // the same file only where the system reads it so
  };
  const Case cases[] = {
      {"a dot part", "./natives/user.ini", false},
      {"a trailing dot", "natives/user.ini.", true},
      {"a trailing space", "natives/user.ini ", true},
      {"letter case", "Natives/USER.ini", true},
  };
  for (const Case& c : cases) {
    if (c.windows_only && !platform::file_names_ignore_case()) continue;
    SCOPED_TRACE(c.name);
    for (bool edited : {false, true}) {
      fs::remove_all(site);
      fs::remove_all(install);
      state = InstallState{};
      release = Release(site);
      release.add_archive("core", {{"natives/user.ini", "level = 1\n"}});
      release.list_file("core", "natives/user.ini", "level = 1\n", true);
      ASSERT_TRUE(install_one("core"));
      if (edited) write_bytes(install / "natives/user.ini", "level = 9 # mine\n");

      release = Release(site, "2");
      release.add_archive("core", {{c.spelling, "level = 2\n"}});
      release.list_file("core", c.spelling, "level = 2\n", true);
      auto r = install_one("core");
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->kept_edits, edited ? std::vector<std::string>{c.spelling} : std::vector<std::string>{});
      EXPECT_EQ(read_bytes(install / "natives/user.ini"), edited ? "level = 9 # mine\n" : "level = 2\n");
      EXPECT_EQ(fs::exists(install / "natives/user.ini.new"), edited);
    }
  }
}

TEST_F(InstallerTest, DroppedFilesAreDeletedButSettingsFilesStay) {
  release.add_file("core", "keep.bin", "k");
  release.add_file("core", "drop.bin", "d");
  release.add_file("core", "drop.toml", "t");
  release.add_file("core", "drop.ini", "i");
  release.add_file("extra", "moved.bin", "m");
  ASSERT_TRUE(install_one("core"));
  ASSERT_TRUE(install_one("extra"));

  Release next(site, "2");
  next.add_file("core", "keep.bin", "k");
  next.add_file("core", "moved.bin", "m");  // moved from extra into core
  next.add_file("extra", "other.bin", "o");
  release = next;
  ASSERT_TRUE(install_one("core"));
  ASSERT_TRUE(install_one("extra"));
  EXPECT_TRUE(fs::exists(install / "keep.bin"));
  EXPECT_FALSE(fs::exists(install / "drop.bin"));
  EXPECT_TRUE(fs::exists(install / "drop.toml"));
  EXPECT_TRUE(fs::exists(install / "drop.ini"));
  // A file that another component now owns is not deleted with the old owner's list.
  EXPECT_TRUE(fs::exists(install / "moved.bin"));
}

// A configuration file the player edited is the player's once the release drops it,
// whatever its name; one left as the release placed it goes with the other dropped files.
TEST_F(InstallerTest, ADroppedConfigurationFileThePlayerEditedStaysWhateverItsName) {
  struct Case {
    const char* name;
    std::string path;
    bool edited;
    bool stays;
  };
  const Case cases[] = {
      {"an edited .cfg", "natives/keys.cfg", true, true},
      {"an edited name without a suffix", "natives/keys", true, true},
      {"an edited .json", "mod/settings.json", true, true},
      {"an unedited .cfg", "natives/keys.cfg", false, false},
      {"an unedited .ini, by its suffix", "natives/user.ini", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    state = InstallState{};
    release = Release(site, "1");
    release.add_file("core", c.path, "key = 1\n", true);
    release.add_file("core", "keep.bin", "k");
    ASSERT_TRUE(install_one("core"));
    EXPECT_EQ(load_install_state(install).components["core"].config, std::vector<std::string>{c.path});
    if (c.edited) write_bytes(install / u8path(c.path), "key = 2 # mine\n");

    Release next(site, "2");
    next.add_file("core", "keep.bin", "k");
    release = next;
    auto r = install_one("core");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(fs::exists(install / u8path(c.path)), c.stays);
    if (c.edited) EXPECT_EQ(read_bytes(install / u8path(c.path)), "key = 2 # mine\n");
    EXPECT_TRUE(state.components["core"].config.empty());
  }
}

TEST_F(InstallerTest, AliasesAreLinkedAndRelinkedWhenTheirFileIsReplaced) {
  release.add_file("core", "bin/game.dll", "v1");
  release.add_alias("core", "bin/game.dll", "bin/alias.dll");
  release.add_alias("core", "bin/missing.dll", "bin/nothing.dll");
  ASSERT_TRUE(install_one("core"));
  EXPECT_EQ(read_bytes(install / "bin/alias.dll"), "v1");
  EXPECT_FALSE(fs::exists(install / "bin/nothing.dll"));
  // Without a change the alias made before is left as it is.
  ASSERT_TRUE(install_one("core"));
  EXPECT_EQ(read_bytes(install / "bin/alias.dll"), "v1");

  Release next(site, "2");
  next.add_file("core", "bin/game.dll", "v2");
  next.add_alias("core", "bin/game.dll", "bin/alias.dll");
  release = next;
  ASSERT_TRUE(install_one("core"));
  EXPECT_EQ(read_bytes(install / "bin/alias.dll"), "v2");

  // A copy where linking failed holds the bytes the release placed: it is the alias too.
  fs::remove(install / "bin/alias.dll");
  fs::copy_file(install / "bin/game.dll", install / "bin/alias.dll");
  Release third(site, "3");
  third.add_file("core", "bin/game.dll", "v3");
  third.add_alias("core", "bin/game.dll", "bin/alias.dll");
  release = third;
  auto r = install_one("core");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(install / "bin/alias.dll"), "v3");
}

// An alias's second name is the release's to give only where it takes nothing from anyone:
// a file of the release (a configuration file the player edited above all), a name of the
// launcher's own (the save backups, the state, the seed switches), a file the record does
// not vouch for or a path outside the install refuse the update before anything is
// written, naming the alias.
TEST_F(InstallerTest, AnAliasTakesOnlyANameThatIsTheReleasesToGive) {
  struct Case {
    const char* name;
    std::string to;
    std::string refusal;  // after "the alias from bin/game.dll to {to}"; empty: it is made
  };
  const std::string release_file = " would replace a file of the release";
  const std::string own = " would replace one of the launcher's own files";
  const std::string unvouched = " would replace a file the install's record does not vouch for";
  const std::string outside = " is not a path inside the install";
  const std::vector<Case> cases = {
      {"an edited configuration file", "natives/user.ini", release_file},
      {"another file of the release", "bin/other.dll", release_file},
      {"a file of the release spelt otherwise", "./bin//other.dll", release_file},
      {"a save backup", "save-backups/NR0000.sl2", own},
      {"a new save backup", "save-backups/20260101/NR0000.sl2", own},
      {"the save backups folder", "save-backups", own},
      {"the custom save profile", "orvandel-custom-save.me3", own},
      {"the seed switches", "natives/debug-nightreign.seeds.toml", own},
      {"a crash report's sent marker", "natives/orvandel-logs/crash-reports/r1/.sent", own},
      {"the launcher's settings", "orvandel-launcher.toml", own},
      {"a file of the player's", "mod/mine.txt", unvouched},
      {"a folder", "mod", unvouched},
      {"the install's state", ".orvandel/state.json", outside},
      {"outside the install", "../outside.dll", outside},
      {"a new name", "bin/alias.dll", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(install);
    fs::remove_all(site);
    state = InstallState{};
    release = Release(site, "1");
    release.add_file("core", "bin/game.dll", "v1");
    release.add_file("core", "bin/other.dll", "other");
    release.add_file("core", "natives/user.ini", "level = 1\n", true);
    ASSERT_TRUE(install_one("core"));
    write_bytes(install / "natives/user.ini", "level = 9 # mine\n");
    write_bytes(install / "save-backups/NR0000.sl2", "SAVE");
    write_bytes(install / "mod/mine.txt", "mine");
    const std::map<std::string, std::string> before = itest::tree(install);
    const InstallState state_before = state;

    Release next(site, "2");
    next.add_file("core", "bin/game.dll", "v2");  // replaced, so its aliases are made again
    next.add_file("core", "bin/other.dll", "other");
    next.add_file("core", "natives/user.ini", "level = 1\n", true);
    next.add_alias("core", "bin/game.dll", c.to);
    release = next;
    auto r = install_one("core");
    if (c.refusal.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(read_bytes(install / u8path(c.to)), "v2");
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the alias from bin/game.dll to " + c.to + c.refusal);
    EXPECT_EQ(itest::tree(install), before);
    EXPECT_EQ(state, state_before);
    EXPECT_FALSE(fs::exists(work / "outside.dll"));
    // The whole release is refused before its first component writes anything.
    InstallFolder folder = InstallFolder::open(install).value();
    const Manifest m = release.parsed();
    const ReleaseFiles files(install, m.components);
    EXPECT_EQ(check_release_aliases(folder, m.components, files, state), r.error());
  }
}

TEST_F(InstallerTest, AnAliasOfAFileToItselfIsSkipped) {
  release.add_file("core", "bin/game.dll", "v1");
  release.add_alias("core", "bin/game.dll", "bin/game.dll");
  release.add_alias("core", "bin/game.dll", "bin/./game.dll");
  ASSERT_TRUE(install_one("core"));
  EXPECT_EQ(read_bytes(install / "bin/game.dll"), "v1");
  Release next(site, "2");
  next.add_file("core", "bin/game.dll", "v2");
  next.add_alias("core", "bin/game.dll", "bin/game.dll");
  next.add_alias("core", "bin/game.dll", "bin/GAME.dll");  // the same file on Windows, a link elsewhere
  release = next;
  auto r = install_one("core");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(install / "bin/game.dll"), "v2");
  EXPECT_EQ(read_bytes(install / "bin/GAME.dll"), "v2");
}

TEST_F(InstallerTest, ARenameInLetterCaseAloneKeepsTheFile) {
  release.add_file("core", "mod/Data.bin", "DATA");
  ASSERT_TRUE(install_one("core"));
  Release next(site, "2");
  next.add_file("core", "mod/data.bin", "DATA");
  release = next;
  ASSERT_TRUE(install_one("core"));
  // Windows: one file under either name, never deleted as the dropped old name.
  // Elsewhere: two names, the old one dropped.
  const bool one_file = platform::file_names_ignore_case();
  EXPECT_EQ(read_bytes(install / "mod/data.bin"), "DATA");
  EXPECT_EQ(fs::exists(install / "mod/Data.bin"), one_file);
}

TEST_F(InstallerTest, TwoEntriesForOneFileAreRefused) {
  release.add_file("core", "mod/A.bin", "first");
  release.add_file("core", "mod/a.bin", "other");
  auto r = install_one("core");
  if (platform::file_names_ignore_case()) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "mod/A.bin and mod/a.bin name the same file");
    EXPECT_FALSE(fs::exists(install / "mod"));
  } else {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_bytes(install / "mod/A.bin"), "first");
    EXPECT_EQ(read_bytes(install / "mod/a.bin"), "other");
  }
  Release twice(site, "2");  // the same path with two digests, on every system
  twice.add_file("core", "b.bin", "one");
  twice.list_file("core", "./b.bin", "two");
  release = twice;
  auto t = install_one("core");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "b.bin and ./b.bin name the same file");
}

TEST_F(InstallerTest, AComponentStoppedHalfWayIsCheckedAgainWhateverTheServerOffersNext) {
  // Three files of one size in two releases; the second release stops at its second file.
  auto first_release = [&] {
    Release r(site);
    r.add_file("core", "a.bin", "A-1");
    r.add_file("core", "b.bin", "B-1");
    r.add_file("core", "c.bin", "C-1");
    r.add_file("core", "s.toml", "s-1", true);
    return r;
  };
  release = first_release();
  ASSERT_TRUE(install_one("core"));

  Release second(site, "2");
  second.add_file("core", "a.bin", "A-2");
  second.add_file("core", "b.bin", "B-2");
  second.add_file("core", "c.bin", "C-2");
  second.add_file("core", "s.toml", "s-2", true);
  release = second;
  fs::remove(install / "b.bin");
  fs::create_directories(install / "b.bin" / "in the way");  // nothing can take its place
  auto stopped = install_one("core");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(read_bytes(install / "a.bin"), "A-2");  // placed before the stop
  // On disk the record no longer vouches for the files that were about to change.
  InstallState on_disk = load_install_state(install);
  ASSERT_EQ(on_disk.components.count("core"), 1u);
  EXPECT_EQ(on_disk.components["core"].version, "1.0.0");
  EXPECT_EQ(on_disk.components["core"].files.count("a.bin"), 0u);
  EXPECT_EQ(on_disk.components["core"].files.count("s.toml"), 1u);
  EXPECT_EQ(on_disk, state);

  // The server pulls the second release: a routine check puts the first one back.
  fs::remove_all(install / "b.bin");
  release = first_release();
  state = load_install_state(install);
  auto back = install_one("core");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(read_bytes(install / "a.bin"), "A-1");
  EXPECT_EQ(read_bytes(install / "b.bin"), "B-1");
  EXPECT_EQ(read_bytes(install / "c.bin"), "C-1");
}

TEST_F(InstallerTest, VerifyRepairsASameSizeCorruption) {
  release.add_file("core", "a.bin", "good bytes");
  ASSERT_TRUE(install_one("core"));
  write_bytes(install / "a.bin", "evil bytes");
  auto plain = install_one("core");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->files_placed, 0u);
  EXPECT_EQ(read_bytes(install / "a.bin"), "evil bytes");
  auto verified = install_one("core", true);
  ASSERT_TRUE(verified);
  EXPECT_EQ(verified->files_placed, 1u);
  EXPECT_EQ(read_bytes(install / "a.bin"), "good bytes");
}

TEST_F(InstallerTest, AFailureLeavesEarlierFilesAndTheOldRecord) {
  release.add_file("core", "a.bin", "A");
  release.add_file("core", "b.bin", "B");
  release.publish();
  fs::remove(site / "files/core/b.bin");
  auto r = install_one("core");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("http status: 404"), std::string::npos) << r.error();
  EXPECT_TRUE(state.components.empty());
  EXPECT_FALSE(fs::exists(state_path(install)));
  // The rerun converges once the server has the file.
  write_bytes(site / "files/core/b.bin", "B");
  auto again = install_one("core");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(read_bytes(install / "b.bin"), "B");
}

// Hostile releases: every name from the server stays inside the install folder.
struct HostileCase {
  const char* name;
  std::string id;
  std::string file_path;   // listed in the manifest
  std::string entry_name;  // stored in the archive ("" = single-file mode)
  std::string error;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileTest : public InstallerTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileTest, IsRefusedAndWritesNothingOutside) {
  const HostileCase& c = GetParam();
  fs::path outside = work / "outside";
  fs::create_directories(outside);
  write_bytes(install / ".orvandel/state.json", "{}");
  nlohmann::json comp = {{"id", c.id}, {"name", "X"}, {"version", "1"}, {"files", nlohmann::json::array()}};
  comp["files"].push_back({{"path", c.file_path}, {"size", 4}, {"sha256", sha256_hex("EVIL")}});
  if (c.entry_name.empty()) {
    comp["files_url"] = "files/";
    write_bytes(site / "files" / "evil.bin", "EVIL");
  } else {
    itest::make_zip(site / "evil.zip", {{"good.bin", "GOOD"}, {c.entry_name, "EVIL"}});
    std::string bytes = read_bytes(site / "evil.zip");
    comp["archives"] = {{{"url", "evil.zip"}, {"size", bytes.size()}, {"sha256", sha256_hex(bytes)}}};
    comp["files"].push_back({{"path", "good.bin"}, {"size", 4}, {"sha256", sha256_hex("GOOD")}});
  }
  release.manifest["components"] = nlohmann::json::array({comp});
  release.publish();
  auto r = install_component(install, manifest_url(), release.parsed().components[0], state, false, new_job_progress());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), c.error);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(work / "evil.bin"));
  EXPECT_FALSE(fs::exists(install / "good.bin"));
  EXPECT_EQ(read_bytes(install / ".orvandel/state.json"), "{}");
  for (auto& e : fs::recursive_directory_iterator(work.path())) {
    if (e.is_regular_file() && !path_within(e.path(), site)) {
      EXPECT_NE(read_bytes(e.path()), "EVIL") << path_text(e.path());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileTest,
    ::testing::Values(HostileCase{"IdClimbs", "../../outside", "evil.bin", "", "bad path"},
                      HostileCase{"IdAbsolute", "/tmp/x", "evil.bin", "", "bad path"},
                      HostileCase{"IdDrive", "C:\\x", "evil.bin", "", "bad path"},
                      HostileCase{"PathClimbs", "core", "../outside/evil.bin", "", "bad path"},
                      HostileCase{"PathBackslashClimbs", "core", "..\\outside\\evil.bin", "", "bad path"},
                      HostileCase{"PathAbsolute", "core", "/etc/evil.bin", "", "bad path"},
                      HostileCase{"PathDrive", "core", "C:/evil.bin", "", "bad path"},
                      HostileCase{"PathStateFolder", "core", ".orvandel/state.json", "", "bad path"},
                      HostileCase{"PathStateFolderCaps", "core", ".ORVANDEL\\state.json", "", "bad path"},
                      HostileCase{"PathNul", "core", std::string("evil.bin\0.txt", 13), "", "bad path"},
                      HostileCase{"EntryClimbs", "core", "x.bin", "../outside/evil.bin", "bad path in archive"},
                      HostileCase{"EntryBackslashClimbs", "core", "x.bin", "..\\outside\\evil.bin",
                                  "bad path in archive"},
                      HostileCase{"EntryAbsolute", "core", "x.bin", "/outside/evil.bin", "bad path in archive"},
                      HostileCase{"EntryDrive", "core", "x.bin", "C:\\evil.bin", "bad path in archive"},
                      HostileCase{"EntryStateFolder", "core", "x.bin", ".orvandel/state.json", "bad path in archive"},
                      HostileCase{"EntryNul", "core", "x.bin", "evil.bin@../../x", "bad path in archive"},
                      HostileCase{"PathDevice", "core", "mod/con.dll", "", "bad path"},
                      HostileCase{"PathDeviceInAFolder", "core", "mod/lpt1.x/evil.bin", "", "bad path"},
                      HostileCase{"PathTooDeep", "core",
                                  [] {
                                    std::string deep;
                                    for (std::size_t i = 0; i <= MAX_JOINED_PARTS; i++) deep += "d/";
                                    return deep + "evil.bin";
                                  }(),
                                  "", "bad path"},
                      HostileCase{"EntryDevice", "core", "x.bin", "mod/aux.txt", "bad path in archive"},
                      HostileCase{"IdDevice", "nul", "evil.bin", "", "bad path"}),
    [](const auto& info) { return std::string(info.param.name); });

// replace_with_retry with a program standing in that holds the destination.
struct Holder {
  int failures;  // how many copies fail with an in-use error
  std::vector<std::chrono::milliseconds> sleeps;
  int copies = 0;
};

FileError failure_at(const platform::OwnedTree& tree, const fs::path& file, std::error_code ec) {
  return FileError{tree.path(file), platform::os_error_text(ec), ec};
}

ReplaceOps holding_ops(Holder& h, std::vector<std::string> holders, std::error_code copy_error) {
  ReplaceOps ops = real_replace_ops();
  ops.rename = [](const platform::OwnedTree&, const fs::path&, const platform::OwnedTree& tree,
                  const fs::path& b) -> MaybeFileError { return failure_at(tree, b, platform::access_denied_error()); };
  ops.copy = [&h, copy_error, real = ops.copy](const platform::OwnedTree& from, const fs::path& a,
                                               const platform::OwnedTree& to, const fs::path& b) -> MaybeFileError {
    if (h.copies++ < h.failures) return failure_at(to, b, copy_error);
    return real(from, a, to, b);
  };
  ops.sleep = [&h](std::chrono::milliseconds d) { h.sleeps.push_back(d); };
  ops.holders = [holders](const fs::path&) { return holders; };
  return ops;
}

platform::OwnedTree tree_on(const test::TempDir& dir) {
  auto tree = platform::OwnedTree::open(dir.path());
  if (!tree) throw std::runtime_error(tree.error().text());
  return std::move(*tree);
}

TEST(ReplaceWithRetry, RenamesIntoPlaceCreatingFolders) {
  test::TempDir dir;
  const platform::OwnedTree tree = tree_on(dir);
  write_bytes(dir / "src", "new");
  write_bytes(dir / "a/b/dst", "old");
  ASSERT_EQ(replace_with_retry(tree, "src", tree, "a/b/dst", "a/b/dst"), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "a/b/dst"), "new");
  write_bytes(dir / "src", "newer");
  ASSERT_EQ(replace_with_retry(tree, "src", tree, "c/dst", "c/dst"), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "c/dst"), "newer");
}

TEST(ReplaceWithRetry, WaitsOutABriefLock) {
  test::TempDir dir;
  const platform::OwnedTree tree = tree_on(dir);
  write_bytes(dir / "src", "new");
  write_bytes(dir / "dst", "old");
  Holder h{3, {}};
  ReplaceOps ops = holding_ops(h, {}, platform::access_denied_error());
  ASSERT_EQ(replace_with_retry(tree, "src", tree, "dst", "dst", ops), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "dst"), "new");
  using std::chrono::milliseconds;
  EXPECT_EQ(h.sleeps, (std::vector<milliseconds>{milliseconds(250), milliseconds(500), milliseconds(1000)}));
}

TEST(ReplaceWithRetry, NamesTheProgramsThatKeepHoldingIt) {
  test::TempDir dir;
  const platform::OwnedTree tree = tree_on(dir);
  write_bytes(dir / "src", "new");
  write_bytes(dir / "dst", "old");
  Holder h{100, {}};
  ReplaceOps ops =
      holding_ops(h, {"Nightreign (nightreign.exe, process 7)", "Editor (process 9)"}, platform::access_denied_error());
  auto e = replace_with_retry(tree, "src", tree, "dst", "mod/dst.dll", ops);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e,
            "Couldn't replace mod/dst.dll because Nightreign (nightreign.exe, process 7) and Editor (process 9) still "
            "has it open. Close it (or restart your PC), then press Update again.");
  EXPECT_EQ(h.copies, 5);
  EXPECT_EQ(h.sleeps.size(), 4u);
  EXPECT_EQ(read_bytes(dir / "dst"), "old");

  Holder h2{100, {}};
  ReplaceOps nobody = holding_ops(h2, {}, platform::access_denied_error());
  auto e2 = replace_with_retry(tree, "src", tree, "dst", "mod/dst.dll", nobody);
  ASSERT_TRUE(e2);
  std::string text = platform::os_error_text(platform::access_denied_error());
  EXPECT_EQ(*e2, "Couldn't replace mod/dst.dll: another program has it open (" + text +
                     "). Close Nightreign (check Task Manager's Details tab for nightreign.exe) or restart your PC, "
                     "then press Update again.");
}

TEST(ReplaceWithRetry, AnotherErrorEndsAtOnceWithThePath) {
  test::TempDir dir;
  const platform::OwnedTree tree = tree_on(dir);
  write_bytes(dir / "src", "new");
  Holder h{100, {}};
  std::error_code other = std::make_error_code(std::errc::no_space_on_device);
  ReplaceOps ops = holding_ops(h, {}, other);
  auto e = replace_with_retry(tree, "src", tree, "dst", "dst", ops);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, path_text(dir / "dst") + ": " + platform::os_error_text(other));
  EXPECT_TRUE(h.sleeps.empty());
}

TEST(ApplyAliases, LinksMissingAliasesOnly) {
  test::TempDir dir;
  write_bytes(dir / "a.dll", "A");
  write_bytes(dir / "taken.dll", "mine");
  apply_aliases(dir.path(), {{"a.dll", "b.dll"},
                             {"a.dll", "taken.dll"},
                             {"none.dll", "c.dll"},
                             {"a.dll", "sub/d.dll"},
                             {"a.dll", "../e.dll"}});
  EXPECT_EQ(read_bytes(dir / "b.dll"), "A");
  EXPECT_EQ(read_bytes(dir / "taken.dll"), "mine");
  EXPECT_FALSE(fs::exists(dir / "c.dll"));
  EXPECT_FALSE(fs::exists(dir / "sub"));  // no folders are created
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "e.dll"));
}

}  // namespace
}  // namespace orv
