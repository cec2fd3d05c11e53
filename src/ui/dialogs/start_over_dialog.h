#pragma once
// The start-over dialog: confirms replacing the mod save of one Steam account with a copy of
// its vanilla save, with a choice of account when the PC holds several.
#include <optional>

#include "ui/models/start_over_model.h"

namespace orv::ui {

// A clicked account row changes the prompt's choice in place.
std::optional<StartOverAnswer> start_over_dialog(StartOverPrompt& prompt, const StartOverView& view);

}  // namespace orv::ui
