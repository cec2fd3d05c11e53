#pragma once
// The game's save container (BND4 with AES-128-CBC entries, each ending in an MD5 of its
// body), the save check built on it, and the save path-length rule.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

// The game encrypts every entry of every save with this one key; it is a constant of
// the save format, not a secret of ours.
inline constexpr std::array<std::uint8_t, 16> SAVE_AES_KEY = {0x18, 0xF6, 0x32, 0x66, 0x05, 0xBD, 0x17, 0x8A,
                                                              0x55, 0x24, 0x52, 0x3A, 0xC0, 0xA0, 0xC6, 0x09};

inline constexpr const char* SAVE_USER_ENTRY = "USER_DATA010";
inline constexpr const char* SAVE_REGULATION_ENTRY = "USER_DATA011";

struct SaveInfo {
  std::vector<std::string> damaged;  // entries whose checksum failed, in container order
  std::uint64_t entry_count = 0;
  std::uint64_t owner = 0;  // SteamID64 from USER_DATA010; 0 when none passed
  std::uint32_t version = 0;
  bool regulation_copy = false;
  bool operator==(const SaveInfo&) const = default;
};

// Walks the container; the error texts are lower-case fragments for the callers' sentences.
Result<SaveInfo> parse_save(std::span<const std::uint8_t> bytes);

// parse_save over the file at `path`, read a piece at a time (a save is never held whole
// in memory); a file that cannot be read gives the system's text alone.
Result<SaveInfo> parse_save_file(const fs::path& path);

// Checks the file as parse_save_file reads it, including the owner against the folder's
// account; a file that cannot be read gives "it can't be read: " and the system's text.
Result<SaveInfo> check_save_file(const fs::path& path);

// The damage text, or the other-account text when the folder's account is known and differs.
std::optional<std::string> save_problem_text(const SaveInfo& info, std::optional<std::uint64_t> folder_account);

// The number the folder holding `path` is named by (an optional leading "+", then digits only).
std::optional<std::uint64_t> steam_id_from_folder(const fs::path& path);
std::optional<std::uint64_t> parse_steam_id(std::string_view name);

std::size_t utf16_len(const fs::path& path);
bool is_risky_save_path(const fs::path& path);
std::optional<std::string> path_length_warning(const fs::path& path);

// The most a save is read whole to (a bug report's copy); the game's are some 30 MB.
inline constexpr std::uint64_t SAVE_FILE_BOUND = 256ull * 1024 * 1024;

}  // namespace orv
