#include "ui/models/own_folder.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orv::ui {
namespace {

const std::vector<std::string> ENTRIES{".orvandel", "mod", "natives", "orvandel.me3"};

InstallState installed() {
  InstallState s;
  s.components["core"] = InstalledComponent{"1.0", {}};
  return s;
}

TEST(OwnFolder, OnlyTheLaunchersAndTheInstallsOwnEntries) {
  const std::vector<std::string> mine{"Mod", "natives", "orvandel.exe", "Orvandel.exe.old", "orvandel-launcher.toml"};
  EXPECT_FALSE(own_folder_offer_due(installed(), "C:/Games/O", "C:\\games\\o\\", mine, "orvandel.exe", ENTRIES));
  auto more = mine;
  more.push_back("notes.txt");
  EXPECT_TRUE(own_folder_offer_due(installed(), "C:/Games/O", "C:\\games\\o\\", more, "orvandel.exe", ENTRIES));
}

TEST(OwnFolder, NoOfferWhenAskedBeforeOrNothingInstalledOrElsewhere) {
  const std::vector<std::string> listing{"stray.dll"};
  InstallState asked = installed();
  asked.move_prompted = true;
  EXPECT_FALSE(own_folder_offer_due(asked, "/g", "/g", listing, "orvandel", ENTRIES));
  EXPECT_FALSE(own_folder_offer_due(InstallState{}, "/g", "/g", listing, "orvandel", ENTRIES));
  EXPECT_FALSE(own_folder_offer_due(installed(), "/g/orvandel", "/g", listing, "orvandel", ENTRIES));
  EXPECT_FALSE(own_folder_offer_due(installed(), "/g", "/g", std::nullopt, "orvandel", ENTRIES));
}

TEST(OwnFolder, UnknownExecutableLeavesTheOtherTests) {
  EXPECT_FALSE(folder_entry_belongs("orvandel.exe", std::nullopt, ENTRIES));
  EXPECT_TRUE(folder_entry_belongs("ORVANDEL-LAUNCHER.TOML", std::nullopt, ENTRIES));
  EXPECT_TRUE(folder_entry_belongs("Orvandel.ME3", std::nullopt, ENTRIES));
  EXPECT_FALSE(folder_entry_belongs("orvandel.exe2", "orvandel.exe", ENTRIES));
}

TEST(OwnFolder, ListingOfARealFolder) {
  test::TempDir dir;
  std::ofstream(dir.path() / "a.txt") << "x";
  std::filesystem::create_directories(dir.path() / "mod");
  auto names = folder_names(dir.path());
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"a.txt", "mod"}));
  EXPECT_FALSE(folder_names(dir.path() / "missing"));
}

}  // namespace
}  // namespace orv::ui

namespace orv::ui {
namespace {

// The offer as the window makes it at start, from a real folder.
TEST(OwnFolder, OfferFromTheLaunchersOwnFolder) {
  test::TempDir tmp;
  const auto put = [&](const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((tmp / name).parent_path());
    std::ofstream(tmp / name, std::ios::binary) << bytes;
  };
  InstallState s = installed();
  s.components["core"].files = {{"mod/a.dll", ""}};
  put("mod/a.dll", "12345");
  put(".orvandel/state.json", "{}");
  put("Orvandel.exe", "exe");
  put("Orvandel.exe.old", "old");
  put("orvandel-launcher.toml", "");
  const auto exe = std::optional<std::filesystem::path>(tmp / "Orvandel.exe");
  EXPECT_FALSE(own_folder_offer_for(s, tmp.path(), tmp.path(), exe));
  put("notes.txt", "the player's");
  EXPECT_EQ(own_folder_offer_for(s, tmp.path(), tmp.path(), exe), std::uint64_t(5 + 2));
  EXPECT_FALSE(own_folder_offer_for(s, tmp / "elsewhere", tmp.path(), exe));
}

}  // namespace
}  // namespace orv::ui
