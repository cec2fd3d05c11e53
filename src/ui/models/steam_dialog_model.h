#pragma once
// What the Steam dialog shows for its record: why the game cannot start yet, and which
// buttons it offers.
#include <optional>
#include <string>

#include "game/steam.h"

namespace orv::ui {

struct SteamDialogView {
  std::string heading;
  std::string text;
  bool explain = false;                 // the grey line on why Steam is needed
  std::optional<std::string> starting;  // the amber line after "Start Steam"
  bool start_steam = false;
  std::string middle;  // "Play" when Steam is ready, else "Try again"
};

// Steam is ready and Mod Engine 3 has not said otherwise.
bool steam_ready(const SteamPrompt& prompt);
SteamDialogView steam_dialog_view(const SteamPrompt& prompt);
inline constexpr const char* STEAM_EXPLANATION =
    "Nightreign runs through Steam, and Mod Engine 3 can't start it without Steam.";

enum class SteamAnswer { StartSteam = 0, Play = 1, Cancel = 2 };

}  // namespace orv::ui
