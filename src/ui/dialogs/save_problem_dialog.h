#pragma once
// The save-problem dialog: the save the game will load may not load; restore it from the
// game's backup, launch anyway, or cancel.
#include <optional>

#include "ui/models/save_dialogs_model.h"

namespace orv::ui {

// `skip_checks` is the "Don't check the save before launching" box, changed in place.
std::optional<SaveProblemAnswer> save_problem_dialog(const SaveProblemView& view, bool& skip_checks);

}  // namespace orv::ui
