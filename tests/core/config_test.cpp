#include "core/config.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf8.h"
#include "core/toml_edit.h"
#include "platform/env.h"
#include "support/temp_dir.h"
#include "support/whole_file.h"

namespace orv {

namespace {

// Sets or clears LOCALAPPDATA for one test and puts the old value back.
class LocalAppData {
 public:
  explicit LocalAppData(const std::optional<fs::path>& value) : old_(platform::get_env("LOCALAPPDATA")) {
    if (value) platform::set_env("LOCALAPPDATA", path_text(*value));
    else platform::unset_env("LOCALAPPDATA");
  }
  ~LocalAppData() {
    if (old_) platform::set_env("LOCALAPPDATA", *old_);
    else platform::unset_env("LOCALAPPDATA");
  }

 private:
  std::optional<std::string> old_;
};

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read_text(const fs::path& p) {
  auto r = read_file(p);
  return r ? *r : std::string("<missing>");
}

}  // namespace

TEST(Config, FixedPaths) {
  const fs::path inst = u8path("inst");
  EXPECT_EQ(debug_settings_path(inst), inst / "natives" / "debug-nightreign.toml");
  EXPECT_EQ(connection_log_path(inst), inst / "mod" / "nr-redirect" / "nr_redirect.log");
  EXPECT_EQ(default_install_dir(u8path("L")), u8path("L") / "Programs" / "Orvandel");
  EXPECT_EQ(default_manifest_url(), default_server_url() + "/orvandel/manifest.json");
  EXPECT_EQ(default_server_url().rfind("https://", 0), 0u);
}

TEST(Config, LauncherDataDirFollowsLocalAppData) {
  test::TempDir dir;
  {
    LocalAppData env(dir.path());
    EXPECT_EQ(launcher_data_dir(), dir.path() / "Orvandel");
  }
  LocalAppData env(std::nullopt);
  EXPECT_EQ(launcher_data_dir(), std::nullopt);
}

TEST(Config, SettingsFileKeys) {
  test::TempDir dir;
  const fs::path target = dir.path() / "Games" / "Orvandel";
  write_text(dir / SETTINGS_FILE_NAME, "install_dir = " + toml_quote(path_text(target)) +
                                           "\nunrelated = [1, 2]\nmanifest_url = \"https://m/x.json\"\n"
                                           "server_url = \"https://s\"\nclose_on_launch = false\n");
  LocalAppData env(dir.path() / "local");
  const LauncherSettings s = read_settings(dir.path());
  EXPECT_EQ(s.install_dir, path_text(target));
  const LauncherConfig c = resolve_config(dir.path(), s);
  EXPECT_EQ(c.install_dir, target);
  EXPECT_EQ(c.launcher_dir, dir.path());
  EXPECT_EQ(c.manifest_url, "https://m/x.json");
  EXPECT_EQ(c.server_url, "https://s");
  EXPECT_FALSE(c.close_on_launch);
}

TEST(Config, ABadFileCountsAsEmpty) {
  for (const char* text : {"install_dir = \"x\"\nclose_on_launch = \"no\"\n", "install_dir = 5\n",
                           "server_url = true\n", "install_dir = \"x\"\ninstall_dir = \"y\"\n", "install_dir = \n",
                           "install_dir = \"\xff\"\n", "[install_dir]\nx = 1\n"}) {
    test::TempDir dir;
    write_text(dir / SETTINGS_FILE_NAME, text);
    const LauncherSettings s = read_settings(dir.path());
    EXPECT_FALSE(s.install_dir || s.manifest_url || s.server_url || s.close_on_launch) << text;
    LocalAppData env(dir.path() / "local");
    const LauncherConfig c = resolve_config(dir.path(), s);
    EXPECT_EQ(c.install_dir, dir.path() / "local" / "Programs" / "Orvandel");
    EXPECT_EQ(c.manifest_url, default_manifest_url());
    EXPECT_EQ(c.server_url, default_server_url());
    EXPECT_TRUE(c.close_on_launch);
  }
}

TEST(Config, AFolderInPlaceOfTheFileCountsAsEmpty) {
  test::TempDir dir;
  fs::create_directories(dir / SETTINGS_FILE_NAME);
  const LauncherSettings s = read_settings(dir.path());
  EXPECT_FALSE(s.install_dir || s.manifest_url || s.server_url || s.close_on_launch);
}

TEST(Config, InstallFolderRule) {
  test::TempDir dir;
  const fs::path launcher = dir.path() / "launcher";
  fs::create_directories(launcher);
  {
    LocalAppData env(dir.path() / "local");
    EXPECT_EQ(resolve_config(launcher, read_settings(launcher)).install_dir,
              dir.path() / "local" / "Programs" / "Orvandel");
    LauncherSettings relative;
    relative.install_dir = "mod-files";
    EXPECT_EQ(resolve_config(launcher, relative).install_dir, launcher / "mod-files");
    write_text(launcher / ".orvandel" / "state.json", "{}");
    EXPECT_EQ(resolve_config(launcher, read_settings(launcher)).install_dir, launcher);
  }
  fs::remove_all(launcher / ".orvandel");
  LocalAppData env(std::nullopt);
  EXPECT_EQ(resolve_config(launcher, read_settings(launcher)).install_dir, launcher);
}

TEST(Config, SaveLocationKeepsTheRestOfTheFile) {
  test::TempDir dir;
  const std::string before = "# my settings\nserver_url = \"https://s\"  # test server\n\n[extra]\nx = 1\n";
  write_text(dir / SETTINGS_FILE_NAME, before);
  const fs::path target = dir.path() / "D" / "Orvandel";
  ASSERT_EQ(save_install_location(dir.path(), target), std::nullopt);
  const std::string after = read_text(dir / SETTINGS_FILE_NAME);
  std::string quoted;
  for (char c : path_text(target)) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(after, "# my settings\nserver_url = \"https://s\"  # test server\ninstall_dir = \"" + quoted +
                       "\"\n\n[extra]\nx = 1\n")
      << after;
  EXPECT_FALSE(fs::exists(dir / (std::string(SETTINGS_FILE_NAME) + ".tmp")));
  EXPECT_EQ(read_settings(dir.path()).install_dir, path_text(target));
  EXPECT_EQ(read_settings(dir.path()).server_url, "https://s");

  // Moving back beside the launcher, however the folder is spelled, removes the key.
  std::string spelled = path_text(dir.path());
  for (char& c : spelled) c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(save_install_location(dir.path(), u8path(spelled + "/")), std::nullopt);
  EXPECT_EQ(read_text(dir / SETTINGS_FILE_NAME), before);
}

TEST(Config, SaveLocationKeepsThePermissionBitsOfTheFile) {
  test::TempDir dir;
  const fs::path file = dir / SETTINGS_FILE_NAME;
  write_text(file, "server_url = \"https://s\"\n");
  std::error_code ec;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  ASSERT_FALSE(ec) << ec.message();
  const fs::perms before = fs::status(file).permissions();
  ASSERT_EQ(save_install_location(dir.path(), dir.path() / "D"), std::nullopt);
  EXPECT_EQ(fs::status(file).permissions(), before);
  EXPECT_EQ(read_settings(dir.path()).server_url, "https://s");
}

TEST(Config, ASettingsFileThatCannotBeReadIsNotWrittenOver) {
  test::TempDir dir;
  const fs::path file = dir / SETTINGS_FILE_NAME;
  const std::string prefix = "could not save the new location in " + path_text(file) + ": ";
  fs::create_directories(file);  // in the file's place, something that cannot be read as one
  MaybeError e = save_install_location(dir.path(), dir.path() / "D");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->rfind(prefix, 0), 0u) << *e;
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_FALSE(fs::exists(dir / (std::string(SETTINGS_FILE_NAME) + ".tmp")));
  // A link whose target cannot be read stays the player's link.
  fs::remove(file);
  std::error_code ec;
  fs::create_directory_symlink(dir / "elsewhere", file, ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  fs::create_directories(dir / "elsewhere");
  e = save_install_location(dir.path(), dir.path() / "D");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->rfind(prefix, 0), 0u) << *e;
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_FALSE(fs::exists(dir / (std::string(SETTINGS_FILE_NAME) + ".tmp")));
}

TEST(Config, SaveLocationIntoAMissingFile) {
  test::TempDir dir;
  const fs::path target = dir.path() / "Orvandel";
  ASSERT_EQ(save_install_location(dir.path(), target), std::nullopt);
  LauncherSettings s = read_settings(dir.path());
  EXPECT_EQ(s.install_dir, path_text(target));
  const std::string text = read_text(dir / SETTINGS_FILE_NAME);
  EXPECT_EQ(text.rfind("install_dir = \"", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(Config, SaveLocationFailures) {
  test::TempDir dir;
  write_text(dir / SETTINGS_FILE_NAME, "install_dir = \n");
  MaybeError e = save_install_location(dir.path(), dir.path() / "x");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->rfind(path_text(dir / SETTINGS_FILE_NAME) + " is not valid TOML: ", 0), 0u) << *e;
  EXPECT_EQ(read_text(dir / SETTINGS_FILE_NAME), "install_dir = \n");

  const fs::path missing = dir.path() / "no-such-folder";
  e = save_install_location(missing, dir.path() / "x");
  ASSERT_TRUE(e.has_value());
  const std::string prefix = "could not save the new location in " + path_text(missing / SETTINGS_FILE_NAME) + ": ";
  EXPECT_EQ(e->rfind(prefix, 0), 0u) << *e;
  EXPECT_GT(e->size(), prefix.size());
}

}  // namespace orv
