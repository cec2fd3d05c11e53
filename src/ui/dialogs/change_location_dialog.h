#pragma once
// The change-location dialog: from where to where, what moves and whether it fits, then
// the move or a fresh start there.
#include <optional>

#include "ui/models/install_location_model.h"

namespace orv::ui {

std::optional<ChangeLocationAnswer> change_location_dialog(const ChangeLocationView& view);

}  // namespace orv::ui
