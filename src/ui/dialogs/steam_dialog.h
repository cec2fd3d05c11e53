#pragma once
// The Steam dialog: why the game cannot start yet, with "Start Steam", "Play" or
// "Try again", and "Cancel".
#include <optional>

#include "ui/models/steam_dialog_model.h"

namespace orv::ui {

std::optional<SteamAnswer> steam_dialog(const SteamDialogView& view);

}  // namespace orv::ui
