#pragma once
// The launcher-update dialog: other running copies keep the launcher from updating itself,
// or the update failed.
#include <optional>

#include "ui/models/launcher_update_model.h"

namespace orv::ui {

std::optional<LauncherAnswer> launcher_update_dialog(const LauncherUpdateView& view);

}  // namespace orv::ui
