#include "platform/file_tree.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "install/install_helpers.h"
#include "platform/delayed_delete.h"
#include "platform/env.h"
#include "platform/folder_picker.h"
#include "support/build_paths.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

using itest::read_bytes;
using itest::write_bytes;

TEST(FileTree, EntriesAreSeenAsThemselves) {
  test::TempDir tmp;
  write_bytes(tmp / "f", "12345");
  fs::create_directories(tmp / "d");
  std::error_code ec;
  auto f = platform::entry_info(tmp / "f", ec);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, platform::EntryKind::File);
  EXPECT_EQ(f->size, 5u);
  auto d = platform::entry_info(tmp / "d", ec);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->kind, platform::EntryKind::Folder);
  EXPECT_FALSE(platform::entry_info(tmp / "missing", ec));
  EXPECT_TRUE(ec);
  EXPECT_FALSE(platform::entry_exists(tmp / "missing"));
  EXPECT_FALSE(platform::entry_exists(tmp / "f" / "under-a-file"));
  fs::create_directory_symlink(tmp / "nowhere", tmp / "dangling", ec);
  if (!ec) {
    auto dangling = platform::entry_info(tmp / "dangling", ec);
    ASSERT_TRUE(dangling);
    EXPECT_EQ(dangling->kind, platform::EntryKind::Link);
    EXPECT_TRUE(platform::entry_exists(tmp / "dangling"));
  }
}

// The Windows command that deletes the launcher once it has ended: the paths, which the
// command interpreter could read as commands, groups, escapes or variables, never enter
// the line; each file's name reaches it as one variable, expanded inside quotes in the
// files' own folder, and the system's ping is named by its full path.
TEST(DelayedDelete, CommandLineKeepsEveryPathOutOfTheCommand) {
  const std::string exe = R"(Orv & (x86) 100%^ done !x!.exe)";
  const std::string old = exe + ".old";
  EXPECT_EQ(platform::delayed_delete_command_line(2, 3),
            "/D /V:OFF /C \"\"%ORVANDEL_PING%\" -n 4 127.0.0.1 >nul"
            " & del /f /q \"%ORVANDEL_DELETE_1%\" 2>nul"
            " & del /f /q \"%ORVANDEL_DELETE_2%\" 2>nul\"");
  using Vars = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(platform::delayed_delete_variables(R"(C:\Windows\system32\PING.EXE)", {exe, old}),
            (Vars{{"ORVANDEL_PING", R"(C:\Windows\system32\PING.EXE)"},
                  {"ORVANDEL_DELETE_1", exe},
                  {"ORVANDEL_DELETE_2", old}}));
  EXPECT_EQ(platform::delayed_delete_command_line(1, 0),
            "/D /V:OFF /C \"\"%ORVANDEL_PING%\" -n 1 127.0.0.1 >nul & del /f /q \"%ORVANDEL_DELETE_1%\" 2>nul\"");
}

// The real thing: files with such names are gone a moment after the command starts.
TEST(DelayedDelete, DeletesTheFilesAfterThePause) {
  test::TempDir tmp;
  const fs::path folder = tmp / "Games & Mods (x86) 100% ^done";
  const fs::path exe = folder / "Orv %PATH% !x!.exe";
  fs::path old = exe;
  old += ".old";
  write_bytes(exe, "exe");
  write_bytes(old, "old");
  write_bytes(folder / "Orv x.exe", "a neighbour that stays");
  ASSERT_FALSE(platform::start_delayed_delete({exe, old}, 0));
  for (int i = 0; i < 300 && (fs::exists(exe) || fs::exists(old)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(folder / "Orv x.exe"));
}

// Linux: zenity, when installed, is asked with its arguments; its answer is the folder.
TEST(FolderPicker, AsksZenityAndTakesItsAnswer) {
  if (test::windows_build()) GTEST_SKIP() << "the Windows picker needs a desktop";
  test::TempDir tmp;
  const fs::path bin = tmp / "bin";
  write_bytes(bin / "zenity",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
              "[ -n \"$PICK\" ] || exit 1\necho \"$PICK\"\n");
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  test::EnvGuard env;
  env.set("PATH", path_text(bin) + ":" + platform::get_env("PATH").value_or(""));
  env.set("PICK", "/chosen/place with space");
  EXPECT_EQ(platform::pick_folder("Choose where to keep Orvandel", tmp / "start"),
            fs::path("/chosen/place with space"));
  EXPECT_EQ(read_bytes(bin / "args"),
            "--file-selection\n--directory\n--title=Choose where to keep Orvandel\n"
            "--filename=" +
                path_text(tmp / "start") + "/\n");
  env.set("PICK", std::nullopt);
  EXPECT_FALSE(platform::pick_folder("t", std::nullopt));  // cancelled
  env.set("PATH", path_text(tmp / "nothing-here"));
  EXPECT_FALSE(platform::pick_folder("t", std::nullopt));  // no picker at all
}

// Windows' attributes and reparse tags, as the system reports them: only a name surrogate
// (a symbolic link, a junction) is a link; OneDrive's placeholders of Desktop and
// Documents, a deduplicated file or an app alias are what they stand for.
TEST(FileTree, OnlyNameSurrogateReparsePointsAreLinksOnWindows) {
  constexpr std::uint32_t READONLY = 0x1, DIRECTORY = 0x10, DEVICE = 0x40, ARCHIVE = 0x20, REPARSE = 0x400,
                          OFFLINE = 0x1000, RECALL_ON_DATA_ACCESS = 0x400000, PINNED = 0x80000;
  struct Case {
    const char* what;
    std::uint32_t attributes;
    std::uint32_t tag;
    platform::EntryKind kind;
  };
  const Case cases[] = {
      {"file", ARCHIVE, 0, platform::EntryKind::File},
      {"read-only file", READONLY | ARCHIVE, 0, platform::EntryKind::File},
      {"folder", DIRECTORY, 0, platform::EntryKind::Folder},
      {"device", DEVICE, 0, platform::EntryKind::Other},
      {"symbolic link to a file", ARCHIVE | REPARSE, 0xA000000C, platform::EntryKind::Link},
      {"symbolic link to a folder", DIRECTORY | REPARSE, 0xA000000C, platform::EntryKind::Link},
      {"junction", DIRECTORY | REPARSE, 0xA0000003, platform::EntryKind::Link},
      {"WSL symbolic link", ARCHIVE | REPARSE, 0xA000001D, platform::EntryKind::Link},
      {"cloud file placeholder", ARCHIVE | REPARSE | OFFLINE | RECALL_ON_DATA_ACCESS, 0x9000001A,
       platform::EntryKind::File},
      {"pinned cloud file", ARCHIVE | REPARSE | PINNED, 0x9000601A, platform::EntryKind::File},
      {"cloud folder placeholder", DIRECTORY | REPARSE, 0x9000701A, platform::EntryKind::Folder},
      {"deduplicated file", ARCHIVE | REPARSE, 0x80000013, platform::EntryKind::File},
      {"app execution alias", ARCHIVE | REPARSE, 0x8000001B, platform::EntryKind::File},
      {"tag without the reparse attribute", ARCHIVE, 0xA000000C, platform::EntryKind::File},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::windows_entry_kind(c.attributes, c.tag), c.kind) << c.what;
}

// NTFS refuses to remove a file or a folder with the read-only mark (a folder's mark, which
// Explorer sets on customised folders, is no exception): an uninstall or a move's clean-up
// takes it off an entry the system refused, keeping every other attribute.
TEST(FileTree, TheReadOnlyMarkIsTakenOffFilesAndFoldersAboutToBeRemoved) {
  constexpr std::uint32_t READONLY = 0x1, HIDDEN = 0x2, SYSTEM = 0x4, DIRECTORY = 0x10, ARCHIVE = 0x20, NORMAL = 0x80,
                          REPARSE = 0x400;
  struct Case {
    const char* name;
    std::uint32_t attributes;
    std::optional<std::uint32_t> removable;
  };
  const Case cases[] = {
      {"plain file", ARCHIVE, std::nullopt},
      {"read-only file", READONLY | ARCHIVE, ARCHIVE},
      {"read-only alone", READONLY, NORMAL},  // no attributes at all are said as NORMAL
      {"folder", DIRECTORY, std::nullopt},
      {"read-only folder", READONLY | DIRECTORY, DIRECTORY},
      {"customised folder", READONLY | SYSTEM | DIRECTORY, SYSTEM | DIRECTORY},
      {"hidden read-only folder", READONLY | HIDDEN | DIRECTORY, HIDDEN | DIRECTORY},
      {"read-only junction", READONLY | DIRECTORY | REPARSE, DIRECTORY | REPARSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::windows_attributes_for_removing(c.attributes), c.removable);
  }
}

// Windows answers "path not found" for a name it cannot reach: one longer than a call takes
// (260 units, 32,767 in the \\?\ form), or one a network server will not take. A removal
// that read that as "nothing there" would report success with the file still in place.
TEST(FileTree, NotFoundIsNothingThereOnlyWhereTheSystemCouldReachTheName) {
  constexpr std::uint32_t FILE_NOT_FOUND = 2, PATH_NOT_FOUND = 3, ACCESS_DENIED = 5;
  struct Case {
    const char* name;
    std::uint32_t code;
    std::size_t units;
    bool extended;
    bool folder_known;
    bool absent;
  };
  const Case cases[] = {
      {"a missing file in a folder held", FILE_NOT_FOUND, 40, true, true, true},
      {"a missing folder on the way", PATH_NOT_FOUND, 40, true, false, true},
      {"path not found in a folder held", PATH_NOT_FOUND, 40, true, true, false},
      {"a long path in the extended form", FILE_NOT_FOUND, 300, true, true, true},
      {"a long folder on the way in the extended form", PATH_NOT_FOUND, 300, true, false, true},
      {"259 units, the longest plain path", FILE_NOT_FOUND, 259, false, true, true},
      {"260 units in the plain form", FILE_NOT_FOUND, 260, false, true, false},
      {"a long staged name in the plain form", PATH_NOT_FOUND, 300, false, false, false},
      {"past the extended form's limit", FILE_NOT_FOUND, 32767, true, true, false},
      {"an error that is not not-found", ACCESS_DENIED, 40, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::windows_not_found_is_absent(c.code, c.units, c.extended, c.folder_known), c.absent);
  }
}

}  // namespace
}  // namespace orv
