#include "ui/pages/news_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <imgui_internal.h>

#include "core/open.h"
#include "ui/models/news_model.h"
#include "ui/theme/hit_region.h"
#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

constexpr FontId TITLE_FONT{16.f, Family::Serif};
constexpr Color32 TOP_FADE = rgb(0x06, 0x05, 0x0c);

void news_item_toggle(const NewsItem& item, bool open) {
  const ImVec2 box = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(10.f, 18.f));
  const auto tri = disclosure_triangle(box.x + 5.f, box.y + 9.f, open);
  ImGui::GetWindowDrawList()->AddTriangleFilled(ImVec2(tri[0].x, tri[0].y), ImVec2(tri[1].x, tri[1].y),
                                                ImVec2(tri[2].x, tri[2].y), WINE.u32());
  ImGui::SameLine(0.f, ImGui::GetStyle().ItemSpacing.x);
  news_item_header(item);
}

void news_item_body(const NewsItem& item, bool open) {
  news_item_toggle(item, open);
  if (!open) return;
  ImGui::Dummy(ImVec2(0.f, 2.f));
  notes_body(item.body);
  if (item.url && link("Read more")) open_url(*item.url);
}

// One card: its content laid out inside the margins with the toolkit's item spacing
// (`content_spacing`), the frame painted under it afterwards. The card itself adds no
// spacing: the list places it.
bool news_card(std::uint64_t index, const NewsItem& item, bool open, ImVec2 content_spacing) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, top_left.y + 12.f));
  {
    Inset inset(16.f, 16.f);
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, content_spacing);
    news_item_body(item, open);
    ImGui::PopStyleVar();
    ImGui::EndGroup();
  }
  // On a whole pixel, where the outline is drawn and the next gap starts.
  const float bottom = std::round(ImGui::GetItemRectMax().y + 12.f);
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, bottom));
  const ImVec2 bottom_right(top_left.x + width, bottom);
  dl->ChannelsSetCurrent(0);
  paint_card(dl, top_left, bottom_right, Color32::from_u32(news_card_outline(open)));
  dl->ChannelsMerge();
  ImGui::PushID(int(index));
  const Hit hit = hit_region("news-card", top_left, bottom_right);
  ImGui::PopID();
  note_item_rect(item.title, top_left, bottom_right);
  if (hit.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::Dummy(ImVec2(width, 0.f));
  return hit.clicked;
}

// The list's gaps are exactly its own: the toolkit's item spacing between the list's items
// is taken out, and kept only inside the cards.
void news_list(const std::vector<NewsItem>& items, std::set<std::uint64_t>& open_news) {
  const ImVec2 content_spacing = ImGui::GetStyle().ItemSpacing;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(content_spacing.x, 0.f));
  ImGui::Dummy(ImVec2(0.f, 12.f));
  for (std::uint64_t i = 0; i < items.size(); ++i) {
    if (news_card(i, items[i], open_news.count(i) > 0, content_spacing)) {
      if (!open_news.erase(i)) open_news.insert(i);
    }
    ImGui::Dummy(ImVec2(0.f, 10.f));
  }
  ImGui::Dummy(ImVec2(0.f, 14.f));
  ImGui::PopStyleVar();
}

}  // namespace

void news_item_header(const NewsItem& item) {
  // One row: the date at its right end, the title before it, cut with "…" where it would
  // reach the date (its whole text then shows while hovered).
  const float right = ImGui::GetContentRegionMaxAbs().x;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float date_w = item.date ? text_width(*item.date, STYLE_BODY) : 0.f;
  const float gap = item.date ? ImGui::GetStyle().ItemSpacing.x : 0.f;
  const std::string shown = cut_to_width(item.title, TITLE_FONT, std::max(0.f, right - start.x - date_w - gap));
  push_font(TITLE_FONT);
  ImGui::PushStyleColor(ImGuiCol_Text, ACCENT_AMBER.vec4());
  ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  if (shown.size() != item.title.size()) hover_tooltip(item.title);
  if (!item.date) return;
  const float title_h = ImGui::GetItemRectSize().y;
  ImGui::SameLine();
  const float x = std::max(ImGui::GetCursorScreenPos().x, right - date_w);
  ImGui::SetCursorScreenPos(ImVec2(x, start.y + (title_h - STYLE_BODY.size) / 2.f));
  coloured_label(*item.date, TEXT_MUTED, STYLE_BODY);
}

void news_page(LauncherApp& app, GuiContext& ctx) {
  (void)ctx;
  if (!app.manifest) {
    coloured_label(NEWS_WITHOUT_MANIFEST, TEXT_MUTED);
    return;
  }
  const ImVec2 area_min = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::GetContentRegionAvail();
  ImGui::BeginChild("news-scroll", size, false, ImGuiWindowFlags_NoBackground);
  if (const std::optional<float> pinned = news_scroll_offset(app.args)) ImGui::SetScrollY(*pinned);
  news_list(app.manifest->news, app.pages.open_news);

  // Fades over the scroll area's edges, growing with the hidden content.
  const float offset = ImGui::GetScrollY();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  dl->PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), false);
  const float x0 = area_min.x, x1 = area_min.x + size.x, top = area_min.y, bottom = area_min.y + size.y;
  paint_glow(dl, x0, x1, top - 16.f, top + 38.f, top, TOP_FADE, top_fade_strength(offset));
  paint_glow(dl, x0, x1, bottom - 38.f, bottom, bottom, WINDOW_FILL,
             bottom_fade_strength(ImGui::GetScrollMaxY() + size.y, size.y, offset));
  dl->PopClipRect();
  ImGui::EndChild();
}

}  // namespace orv::ui
