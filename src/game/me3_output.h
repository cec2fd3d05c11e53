#pragma once
// Turning the end of Mod Engine 3's error output into one message for the player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The last "Error: ..." line (or the line after a bare "Error:"), else the last line with
// ERROR in it (its error= value when it has one); none when neither is there.
std::optional<std::string> parse_me3_error(std::string_view output);

struct Me3ExitNote {
  bool steam_required = false;  // the window opens the Steam dialog
  std::string text;             // the red status note
};

Me3ExitNote me3_exit_note(std::string_view output, std::optional<std::uint32_t> exit_code);

}  // namespace orv
