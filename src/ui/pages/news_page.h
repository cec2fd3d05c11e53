#pragma once
// The NEWS page: the release's patch notes as collapsible cards in a scroll area, and the
// header line it shares with the HOME page's PATCH NOTES card.
#include "core/manifest.h"
#include "ui/app.h"

namespace orv::ui {

void news_page(LauncherApp& app, GuiContext& ctx);

// The title in the serif face and, when the item has one, its date at the line's right end.
void news_item_header(const NewsItem& item);

}  // namespace orv::ui
