#include "platform/known_folders.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "reports/report_files.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace orv::platform {
namespace {

TEST(XdgDesktopDir, ReadsTheLineAsTheUserFoldersDo) {
  const std::filesystem::path home = "/home/ann";
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::filesystem::path> desktop;
  };
  const Case cases[] = {
      {"under home", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home / "Schreibtisch"},
      {"absolute", "XDG_DESKTOP_DIR=\"/data/desk\"\n", std::filesystem::path("/data/desk")},
      {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
      {"among others, blanks around",
       "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n  XDG_DESKTOP_DIR = \"$HOME/Desk\"",
       home / "Desk"},
      {"an escaped quote", "XDG_DESKTOP_DIR=\"$HOME/my \\\"desk\\\"\"\n", home / "my \"desk\""},
      {"the last line counts", "XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n", home / "two"},
      {"a comment", "# XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", std::nullopt},
      {"relative without $HOME", "XDG_DESKTOP_DIR=\"Desk\"\n", std::nullopt},
      {"another variable of $HOME", "XDG_DESKTOP_DIR=\"$HOMEX/Desk\"\n", std::nullopt},
      {"no closing quote", "XDG_DESKTOP_DIR=\"$HOME/Desk\n", std::nullopt},
      {"another key", "XDG_DESKTOP_DIRS=\"$HOME/Desk\"\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xdg_desktop_dir(c.text, home), c.desktop);
  }
}

// The Linux build's Desktop is the XDG user folders' one, under the home folder without them;
// a user-dirs.dirs that is no file to read (a FIFO) is passed over at once.
TEST(DesktopFolder, TheUserFoldersNameIt) {
  if (test::windows_build()) GTEST_SKIP() << "the known-folder query answers on Windows";
  test::TempDir dir;
  test::EnvGuard env;
  const std::filesystem::path home = dir / "home";
  env.set("HOME", path_text(home));
  env.set("USERPROFILE", std::nullopt);
  struct Case {
    const char* name;
    std::optional<std::string> config_home;  // XDG_CONFIG_HOME
    std::optional<std::string> user_dirs;    // user-dirs.dirs in the configuration folder; "<fifo>" for a FIFO
    std::filesystem::path desktop;
  };
  const Case cases[] = {
      {"named in the configuration folder", path_text(dir / "config"), "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
       home / "Bureau"},
      {"named under ~/.config", std::nullopt, "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n", home / "Escritorio"},
      {"no user folders", path_text(dir / "none"), std::nullopt, home / "Desktop"},
      {"no desktop line", path_text(dir / "config"), "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home / "Desktop"},
      {"a FIFO", path_text(dir / "config"), "<fifo>", home / "Desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.set("XDG_CONFIG_HOME", c.config_home);
    const std::filesystem::path config = c.config_home ? u8path(*c.config_home) : home / ".config";
    std::filesystem::remove_all(config);
    if (c.user_dirs) {
      std::filesystem::create_directories(config);
      if (*c.user_dirs == "<fifo>") ASSERT_TRUE(test::make_fifo(config / "user-dirs.dirs"));
      else std::ofstream(config / "user-dirs.dirs", std::ios::binary) << *c.user_dirs;
    }
    EXPECT_EQ(desktop_folder(), c.desktop);
  }
}

}  // namespace
}  // namespace orv::platform
