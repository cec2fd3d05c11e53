#pragma once
// The files-in-use dialog: the game, Mod Engine 3 or other programs hold install files; close
// them and resume the same update.
#include <optional>

#include "ui/models/files_in_use_model.h"

namespace orv::ui {

std::optional<FilesInUseAnswer> files_in_use_dialog(const FilesInUseView& view);

}  // namespace orv::ui
