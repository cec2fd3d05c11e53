#pragma once
// The HOME page's status strip (server reachability, the mod's release and its update
// button) and the status message with its Copy button.
#include <optional>
#include <string_view>

#include <imgui.h>

#include "ui/app.h"
#include "ui/models/status_model.h"
#include "ui/theme/theme.h"
#include "ui/ui_request.h"

namespace orv::ui {

// The strip's inputs, copied out of the application (the server slot is locked once).
StripInputs strip_inputs(const LauncherApp& app);

// Takes the full available width and 70 px (100 px with the launcher-update button) from
// the current layout, draws the strip and returns what a click asks for.
UiRequest status_strip(LauncherApp& app, GuiContext& ctx);

// The width of "SERVER" in the caption style plus 22: the labels' column.
float strip_label_width();

// The message clipped to `min`-`max` with a tooltip of the whole text and a "Copy" button;
// `copied_at` is the window clock of its last click.
void status_text_with_copy(std::optional<double>& copied_at, GuiContext& ctx, ImVec2 min, ImVec2 max,
                           std::string_view text, Color32 colour);

}  // namespace orv::ui
