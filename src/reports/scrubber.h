#pragma once
// Removing what names the player or the PC from log text and notes before they leave the
// machine: the install and profile paths, the user and computer names, Steam ids.
#include <cstdint>
#include <filesystem>
#include <functional>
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
  // (bytes, placeholder): the names as the system's ANSI code page writes them, where that is
  // not their UTF-8 (scrub_bytes).
  std::vector<std::pair<std::string, std::string>> code_page_pairs;
  bool operator==(const Scrubber&) const = default;
};

// Reads USERPROFILE, USERNAME, COMPUTERNAME, the names the system gives the user, the home
// and the computer (platform/identity.h), the save folders and the logged-in account.
// Never fails.
Scrubber build_scrubber(const std::filesystem::path& install_dir);
// What build_scrubber reads, given directly.
struct ScrubSources {
  std::filesystem::path install_dir;
  std::optional<std::filesystem::path> profile_dir;  // USERPROFILE
  std::optional<std::string> user_name;              // USERNAME
  std::optional<std::string> computer_name;          // COMPUTERNAME
  std::vector<std::uint64_t> steam_ids;
  // The same as the system names them elsewhere: on Linux the home, the login name and the
  // host name; under Wine the Unix home and login name; on Windows the DNS host name.
  std::vector<std::filesystem::path> home_dirs;  // removed as the profile folder is
  std::vector<std::string> user_names;
  std::vector<std::string> computer_names;
  // A name's forms in the system's ANSI code page (none where there is none).
  std::function<std::vector<std::string>(std::string_view)> code_page_forms;
};
Scrubber make_scrubber(const ScrubSources& sources);

// The passes: paths, Users folders, names (a name holding an apostrophe before the Users
// folders, whose names end there), Steam's written forms of the known ids, 17-digit ids,
// Steam terms, hex ids. A name is found in its exact bytes as the rules have it, and in the
// other forms of reports/name_forms.h; a user name of 4 bytes or more also when digits
// follow it (ann2@mail).
std::string scrub(const Scrubber& scrubber, std::string_view text);
// A text read from a file: the code-page forms of the names are replaced in its bytes first
// (such bytes are no UTF-8 and would become U+FFFD with the rest of the name left around
// them), then the bytes are made valid UTF-8 (U+FFFD for each bad part) and scrubbed.
std::string scrub_bytes(const Scrubber& scrubber, std::string_view bytes);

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
