#pragma once
// The Mod Engine 3 dialog: offers to download and install the release the launcher is
// tested with.
#include <optional>

#include "ui/models/me3_dialog_model.h"

namespace orv::ui {

// "Release page" asks for the release page to be opened; the dialog stays open for it.
enum class Me3DialogClick { Install, KeepMine, Cancel, ReleasePage };

// Draws the content inside an open dialog; the button pressed this frame, if any.
std::optional<Me3DialogClick> me3_dialog(const Me3DialogView& view);

}  // namespace orv::ui
