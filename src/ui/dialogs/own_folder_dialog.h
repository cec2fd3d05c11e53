#pragma once
// The once-only offer to move an install that shares the launcher's folder with other files
// into a folder of its own.
#include <optional>

#include "ui/models/install_location_model.h"

namespace orv::ui {

std::optional<OwnFolderAnswer> own_folder_dialog(const OwnFolderView& view);

}  // namespace orv::ui
