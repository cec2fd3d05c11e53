#pragma once
// Removing what names the player or the PC from log text and notes before they leave the
// machine: the install and profile paths, the user and computer names, Steam ids.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

inline constexpr const char* INSTALL_PLACEHOLDER = "<install>";
inline constexpr const char* PROFILE_PLACEHOLDER = "%USERPROFILE%";
inline constexpr const char* USER_PLACEHOLDER = "<user>";
inline constexpr const char* PC_PLACEHOLDER = "<pc>";
inline constexpr const char* STEAMID_PLACEHOLDER = "<steamid>";

struct Scrubber {
  // (needle, placeholder): the path forms longest first, then the user and PC names.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::uint64_t> steam_ids;  // SteamID64 values; duplicates allowed
  bool operator==(const Scrubber&) const = default;
};

// Reads USERPROFILE, USERNAME, COMPUTERNAME, the save folders and the logged-in account.
// Never fails.
Scrubber build_scrubber(const std::filesystem::path& install_dir);
// What build_scrubber reads, given directly.
struct ScrubSources {
  std::filesystem::path install_dir;
  std::optional<std::filesystem::path> profile_dir;  // USERPROFILE
  std::optional<std::string> user_name;              // USERNAME
  std::optional<std::string> computer_name;          // COMPUTERNAME
  std::vector<std::uint64_t> steam_ids;
};
Scrubber make_scrubber(const ScrubSources& sources);

// The six passes: paths, Users folders, names, 17-digit ids, Steam terms, hex ids.
std::string scrub(const Scrubber& scrubber, std::string_view text);

// Left to right, ASCII case ignored, no overlaps; with `whole_word` a match needs a
// non-letter, non-digit (or the text's edge) on both sides.
std::string replace_ignore_case(std::string_view text, std::string_view needle, std::string_view replacement,
                                bool whole_word);
// Per id above the SteamID64 base: the account id in decimal and in hex, the id in hex;
// only those of 6 characters or more.
std::vector<std::string> steam_id_scrub_terms(const std::vector<std::uint64_t>& steam_ids);
// Longest needle first; equal lengths keep their order.
void sort_scrub_terms_longest_first(std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace orv
