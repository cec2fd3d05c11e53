#pragma once
// The TOOLS page: eight rows that start the launcher's maintenance tools.
#include "ui/app.h"
#include "ui/models/tools_model.h"
#include "ui/ui_request.h"

namespace orv::ui {

// What the page reads, worked out again every frame (the account folders are listed).
ToolsInputs tools_inputs(const LauncherApp& app);

// Draws the rows; the last row clicked in the frame gives the request.
UiRequest tools_page(LauncherApp& app, GuiContext& ctx);

// The request of a row's action.
UiRequest tool_request(ToolAction action);

}  // namespace orv::ui
