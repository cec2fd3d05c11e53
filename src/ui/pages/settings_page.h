#pragma once
// The SETTINGS page: the player's choices and the install's facts in four cards, LAUNCH,
// UPDATES, REPORTS AND LOGS and INSTALL LOCATION. Switches change the install state at
// once; buttons ask the frame for the dialogs and jobs.
#include "ui/app.h"
#include "ui/models/settings_model.h"
#include "ui/ui_request.h"

namespace orv::ui {

// What the page reads (the crash-report folders are listed).
SettingsInputs settings_inputs(const LauncherApp& app, bool busy);

UiRequest settings_page(LauncherApp& app, GuiContext& ctx);

}  // namespace orv::ui
