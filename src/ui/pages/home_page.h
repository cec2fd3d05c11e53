#pragma once
// The HOME page: the status strip, the SEEDS card and the PATCH NOTES card.
#include <vector>

#include "ui/app.h"
#include "ui/models/home_model.h"
#include "ui/ui_request.h"

namespace orv::ui {

UiRequest home_page(LauncherApp& app, GuiContext& ctx);

// The chips of the seed pool, with their display names, in pool order.
std::vector<SeedChip> seed_chips(const std::vector<SeedEntry>& pool);

}  // namespace orv::ui
