#pragma once
// The band along the bottom of every page: one line about what the launcher is doing, and
// the big INSTALL / UPDATE / PLAY button that names the running job while one runs.
#include <optional>
#include <string>

#include "ui/app.h"
#include "ui/chrome.h"
#include "ui/models/action_model.h"
#include "ui/ui_request.h"

namespace orv::ui {

// What the area reads, copied out of the application (the progress record is locked once).
// `drive_warning` is the install-drive warning's text, when there is one.
ActionInputs action_inputs(const LauncherApp& app, const std::optional<std::string>& drive_warning);

// Draws the area (`area` is the whole band; the button spans `button_left`..`button_right`)
// and returns what a click asks for.
UiRequest action_area(LauncherApp& app, GuiContext& ctx, const ColumnRect& area, float button_left, float button_right,
                      const std::optional<std::string>& drive_warning = std::nullopt);

}  // namespace orv::ui
