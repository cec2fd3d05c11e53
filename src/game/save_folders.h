#pragma once
// Where the game keeps its saves (one folder per Steam account under APPDATA/Nightreign),
// which account is logged in, and the names of the save files in those folders.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/own_names.h"
#include "platform/file_tree.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr const char* VANILLA_SAVE = "NR0000.sl2";
inline constexpr auto DEFAULT_MOD_SAVE = own::MOD_SAVE;
inline constexpr const char* OLD_MOD_SAVE = "NR0000.depth6";
inline constexpr auto MIGRATED_MARKER = own::SAVE_MIGRATED_MARKER;
// Stands in for an account folder when judging a path's length before any exists.
inline constexpr const char* PLACEHOLDER_ACCOUNT = "00000000000000000";
inline constexpr std::uint64_t STEAM_ID64_BASE = 76561197960265728ull;

struct AccountSaveFolder {
  fs::path path;
  bool has_vanilla = false;
  bool has_mod_save = false;
  bool operator==(const AccountSaveFolder&) const = default;
};

fs::path game_saves_root();
// The entries of a folder the launcher trusts (a save folder, the game's saves folder), listed
// through the gateway: a link is listed as one and never entered. Empty when it cannot be listed.
std::vector<platform::FolderEntry> entries_of(const fs::path& folder);
// Folders under the root named by a decimal number, in the file system's order.
std::vector<fs::path> saves_dirs();

// The logged-in account as a SteamID64, from the registry's ActiveUser.
std::optional<std::uint64_t> active_steam_user();
// Reads the last word of `reg query` output ("0x..." hex account id).
std::optional<std::uint64_t> parse_active_user_output(std::string_view output);

std::optional<fs::path> saves_dir_for_current_account();
// The folder of `account` among `dirs`, else the only folder.
std::optional<fs::path> pick_account_dir(const std::vector<fs::path>& dirs, std::optional<std::uint64_t> account);

std::vector<AccountSaveFolder> account_save_folders(const std::string& mod_save_name);

// True for a name that stays in the folder it is joined to: not empty, not "." or ".."
// (nor anything Windows reads as them), no '/' or '\\', no ':' (a drive or a stream), no NUL.
bool is_plain_file_name(std::string_view name);
// The save name a Mod Engine 3 profile's `savefile` gives; NR0000.orv for a name that is
// not a plain file name or whose path would be risky.
std::string profile_save_name(const std::string& name);
// `name` in `folder`, or NR0000.orv when the name is not plain or its path is risky.
std::string safe_save_name(const fs::path& folder, const std::string& name);
bool is_mod_save_name(std::string_view name, std::string_view current_mod_save);
std::vector<fs::path> other_mod_saves(const fs::path& folder, const std::string& current_mod_save);
std::vector<std::string> stray_save_files(const fs::path& folder);

// Paths compared component by component.
bool same_path_text(const fs::path& a, const fs::path& b);

}  // namespace orv
