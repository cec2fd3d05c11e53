#include "install/me3.h"

#include <gtest/gtest.h>

#include "install_helpers.h"
#include "platform/env.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::sha256_hex;
using itest::write_bytes;
using itest::ZipItem;

using test::EnvGuard;

TEST(Me3Version, TakesTheFirstWordThatStartsWithADigit) {
  struct Case {
    std::string out;
    std::optional<std::string> version;
  };
  for (const Case& c : std::vector<Case>{{"me3 v0.13.0\n", "0.13.0"},
                                         {"v 0.10.1", "0.10.1"},
                                         {"vvv1.2 later 3.4", "1.2"},
                                         {"me3 version unknown\n", std::nullopt},
                                         {"", std::nullopt},
                                         {"\tme3\r\n0.9.0-rc1\n", "0.9.0-rc1"}}) {
    EXPECT_EQ(parse_me3_version(c.out), c.version) << c.out;
  }
}

TEST(Me3Version, AsksTheProgramAndIgnoresItsExitCode) {
  EXPECT_EQ(me3_version(test::fixture_program("fake_me3")), std::optional<std::string>("0.13.0"));
  test::TempDir dir;
  EXPECT_EQ(me3_version(dir / "missing.exe"), std::nullopt);
}

TEST(SimplifyArchivePath, FoldsDotsAndRefusesWhatLeavesTheFolder) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  for (const Case& c : std::vector<Case>{{"bin/me3.exe", "bin/me3.exe"},
                                         {"./bin/me3.exe", "bin/me3.exe"},
                                         {"bin\\.\\x\\..\\me3.exe", "bin/me3.exe"},
                                         {"bin/", "bin"},
                                         {"../bin/me3.exe", std::nullopt},
                                         {"bin/../../x", std::nullopt},
                                         {"/bin/me3.exe", std::nullopt},
                                         {"\\bin\\me3.exe", std::nullopt},
                                         {"C:bin/me3.exe", std::nullopt},
                                         {"C:\\bin\\me3.exe", std::nullopt},
                                         {"\\\\server\\share\\x", std::nullopt},
                                         {std::string("bin/me3\0.exe", 12), std::nullopt}}) {
    EXPECT_EQ(simplify_archive_path(c.in), c.out) << c.in;
  }
}

class Me3InstallTest : public ::testing::Test {
 protected:
  test::TempDir work;
  fs::path site = work / "site";
  fs::path local = work / "local";
  EnvGuard env;
  std::unique_ptr<test::TestServer> server;

  void SetUp() override {
    fs::create_directories(site);
    fs::create_directories(local);
    env.set("LOCALAPPDATA", path_text(local));
    env.set("PATH", path_text(work / "nothing-here"));
    server = std::make_unique<test::TestServer>(site);
  }

  fs::path data() const { return local / "Orvandel"; }
  fs::path own() const { return data() / "me3-0.13.0"; }

  // Publishes an archive and returns its digest.
  std::string publish(const std::vector<ZipItem>& items) {
    itest::make_zip(site / "me3.zip", items);
    return sha256_hex(read_bytes(site / "me3.zip"));
  }

  static std::vector<ZipItem> release_items() {
    return {{"bin/", ""},
            {"bin/me3.exe", "exe"},
            {"bin/me3-launcher.exe", "launcher"},
            {"bin/me3_mod_host.dll", "dll"},
            {"LICENSE-APACHE", "license"},
            {"docs/readme.md", "not extracted"}};
  }
};

TEST_F(Me3InstallTest, InstallsTheBinFolderAndLicensesAndIsFoundFirst) {
  std::string digest = publish(release_items());
  JobProgressRef progress = new_job_progress();
  auto r = install_me3(server->url("/me3.zip"), digest, progress);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), own() / "bin" / "me3.exe");
  EXPECT_EQ(read_bytes(own() / "bin/me3_mod_host.dll"), "dll");
  EXPECT_TRUE(fs::exists(own() / "LICENSE-APACHE"));
  EXPECT_FALSE(fs::exists(own() / "docs"));
  EXPECT_FALSE(fs::exists(data() / "me3-0.13.0.zip.download"));
  EXPECT_FALSE(fs::exists(data() / "me3-0.13.0.staging"));
  ProgressSnapshot s = progress->snapshot();
  EXPECT_EQ(s.label, std::optional<std::string>("Downloading Mod Engine 3"));
  EXPECT_EQ(s.detail, "0.13.0");
  EXPECT_EQ(s.total, 7402971u);

  // The own copy wins over one on PATH; with a file missing it is passed over.
  fs::path on_path = work / "path-me3";
  write_bytes(on_path / "me3.exe", "path");
  env.set("PATH", path_text(on_path));
  EXPECT_EQ(find_me3(), std::optional<fs::path>(own() / "bin" / "me3.exe"));
  fs::remove(own() / "bin/me3-launcher.exe");
  EXPECT_EQ(find_me3(), std::optional<fs::path>(on_path / "me3.exe"));
  env.set("PATH", path_text(work / "nothing-here"));
  EXPECT_EQ(find_me3(), std::nullopt);
  fs::path per_user = local / "Programs/quellbrook/me3/bin/me3.exe";
  write_bytes(per_user, "user");
  EXPECT_EQ(find_me3(), std::optional<fs::path>(per_user));
}

TEST_F(Me3InstallTest, ALeadingDotPartIsDropped) {
  std::vector<ZipItem> items{{"./bin/me3.exe", "exe"}, {"bin/./me3-launcher.exe", "l"}, {"bin\\me3_mod_host.dll", "d"}};
  auto r = install_me3(server->url("/me3.zip"), publish(items), new_job_progress());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_bytes(own() / "bin/me3.exe"), "exe");
  EXPECT_EQ(read_bytes(own() / "bin/me3_mod_host.dll"), "d");
}

TEST_F(Me3InstallTest, FailuresLeaveThePreviousCopyAndNoLeftovers) {
  write_bytes(own() / "bin/me3.exe", "old");
  write_bytes(own() / "bin/me3-launcher.exe", "old");
  write_bytes(own() / "bin/me3_mod_host.dll", "old");
  struct Case {
    std::vector<ZipItem> items;
    std::string error;
  };
  std::vector<ZipItem> climbing = release_items();
  climbing.push_back({"../docs/evil.txt", "evil"});
  std::vector<ZipItem> missing{{"bin/me3.exe", "exe"}, {"bin/me3-launcher.exe", "launcher"}};
  std::vector<ZipItem> rooted = release_items();
  rooted.insert(rooted.begin(), {"/etc/evil", "evil"});
  std::vector<ZipItem> nul = release_items();
  nul.push_back({"docs/a@b", "x"});
  for (const Case& c : std::vector<Case>{{climbing, "the zip has an unsafe path in it"},
                                         {rooted, "the zip has an unsafe path in it"},
                                         {nul, "the zip has an unsafe path in it"},
                                         {missing, "the zip is missing me3's files"}}) {
    auto r = install_me3(server->url("/me3.zip"), publish(c.items), new_job_progress());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(read_bytes(own() / "bin/me3.exe"), "old");
    EXPECT_FALSE(fs::exists(data() / "me3-0.13.0.staging"));
    EXPECT_FALSE(fs::exists(data() / "me3-0.13.0.zip.download"));
    EXPECT_FALSE(fs::exists(data() / "docs"));
    EXPECT_FALSE(fs::exists(local / "docs"));
  }
}

// A link left under a name the install takes in the data folder goes as a name, and what
// it leads to stays as it was.
TEST_F(Me3InstallTest, ALinkUnderANameOfItsOwnLeadsNowhere) {
  const std::string digest = publish(release_items());
  const fs::path outside = work / "outside";
  struct Case {
    const char* name;    // in the data folder
    const char* target;  // in the outside folder; empty: the folder itself
  };
  for (const Case& c :
       {Case{"me3-0.13.0.zip.download", "kept.bin"}, Case{"me3-0.13.0.staging", ""}, Case{"me3-0.13.0", ""}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    fs::remove_all(outside);
    write_bytes(outside / "bin/me3.exe", "the player's");
    write_bytes(outside / "kept.bin", "the player's");
    const auto before = itest::tree(outside);
    fs::create_directories(data());
    std::error_code ec;
    if (*c.target) fs::create_symlink(outside / c.target, data() / c.name, ec);
    else fs::create_directory_symlink(outside, data() / c.name, ec);
    if (ec) GTEST_SKIP() << "no links here: " << ec.message();
    auto r = install_me3(server->url("/me3.zip"), digest, new_job_progress());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(itest::tree(outside), before);
    EXPECT_EQ(read_bytes(own() / "bin/me3.exe"), "exe");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(own())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data() / "me3-0.13.0.staging")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data() / "me3-0.13.0.zip.download")));
  }
}

TEST_F(Me3InstallTest, ADownloadThatIsNotTheReleaseIsRefused) {
  publish(release_items());
  std::string url = server->url("/me3.zip");
  auto r = install_me3(url, sha256_hex("something else"), new_job_progress());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), url + ": checksum mismatch, download corrupted");
  EXPECT_FALSE(fs::exists(own()));

  write_bytes(site / "junk.zip", "this is no zip archive");
  auto junk = install_me3(server->url("/junk.zip"), sha256_hex("this is no zip archive"), new_job_progress());
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().rfind("the download isn't a readable zip: ", 0), 0u) << junk.error();
  EXPECT_FALSE(fs::exists(data() / "me3-0.13.0.zip.download"));
}

TEST_F(Me3InstallTest, WithoutLocalAppDataNothingIsFetched) {
  env.set("LOCALAPPDATA", std::nullopt);
  auto r = install_me3(server->url("/me3.zip"), sha256_hex(""), new_job_progress());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "LOCALAPPDATA is not set");
  EXPECT_EQ(find_me3(), std::nullopt);
}

}  // namespace
}  // namespace orv
