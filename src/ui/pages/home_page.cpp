#include "ui/pages/home_page.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "core/install_state.h"
#include "ui/pages/news_page.h"
#include "ui/pages/status_strip.h"
#include "ui/theme/hit_region.h"
#include "ui/theme/painters.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

constexpr Color32 BODY_FADE = rgba_premul(12, 9, 16, 235);

Color32 c(std::uint32_t packed) { return Color32::from_u32(packed); }

// The chip's on/off value, eased over 0.12 s and kept by the toolkit under the chip's id.
float chip_animation(ImGuiID id, bool on) {
  ImGuiStorage* st = ImGui::GetStateStorage();
  const float target = on ? 1.f : 0.f;
  float a = st->GetFloat(id, target);
  const float step = ImGui::GetIO().DeltaTime / 0.12f;
  a = a < target ? std::min(target, a + step) : std::max(target, a - step);
  st->SetFloat(id, a);
  return a;
}

void toggle_chip(LauncherApp& app, const std::vector<SeedChip>& chips, std::uint8_t nightlord) {
  app.state.seeds_off = toggle_seed(std::move(app.state.seeds_off), nightlord);
  app.status = StatusNote{seed_note_text(seed_summary(chips, app.state.seeds_off)), GOOD_GREEN.u32()};
  if (app.demo) return;
  (void)save_install_state(app.state, app.config.install_dir);  // the next save catches up
  Result<bool> written = write_seed_switches(app.config, app.state.seeds_off);
  if (!written.ok()) app.status = StatusNote{written.error(), BAD_RED.u32()};
}

void seeds_card(LauncherApp& app, const std::vector<SeedChip>& chips) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 max(min.x + width, min.y + 46.f);
  const float mid = min.y + 23.f;
  paint_card(dl, min, max);
  paint_caption(dl, "SEEDS", min.x + 16.f, mid);

  const float x0 = min.x + 16.f + strip_label_width();
  const float W = (max.x - 10.f) - x0;
  const ChipSizing sizing = choose_chip_sizing(chips.size(), W, [&](std::size_t i, float size) {
    return text_width(chips[i].name, FontId{size, Family::Semibold});
  });
  const FontId chip_font{sizing.font_size, Family::Semibold};

  float x = x0;
  std::optional<std::uint8_t> clicked;
  for (const SeedChip& chip : chips) {
    const LaidOutText name_probe = layout_text(chip.name, chip_font, TEXT);
    const float w = sizing.equal_width ? *sizing.equal_width : name_probe.width() + 2.f * sizing.margin;
    const ImVec2 cmin(x, mid - 13.f), cmax(x + w, mid + 13.f);
    const bool on = seed_is_on(app.state.seeds_off, chip.nightlord);
    ImGui::PushID(int(chip.nightlord));
    const ImGuiID id = ImGui::GetID("seed-chip");
    const Hit hit = hit_region(id, cmin, cmax);
    const float anim = chip_animation(ImGui::GetID("seed-chip-anim"), on);
    ImGui::PopID();
    const ChipLook look = chip_look(on, hit.hovered, anim);
    if (look.glow) fill_rect(dl, ImVec2(cmin.x - 2, cmin.y - 2), ImVec2(cmax.x + 2, cmax.y + 2), 6.f, c(*look.glow));
    fill_rect(dl, cmin, cmax, 4.f, c(look.fill));
    stroke_rect(dl, cmin, cmax, 4.f, look.outline_width, c(look.outline));
    const LaidOutText name = layout_text(chip.name, chip_font, c(look.text));
    dl->PushClipRect(cmin, cmax, true);
    // A name wider than its chip starts at the inner margin and is cut at the right edge.
    const float centred = (cmin.x + cmax.x) / 2.f - name.width() / 2.f;
    paint_text(dl, name, ImVec2(std::max(centred, cmin.x + sizing.margin), mid - name.height() / 2.f));
    dl->PopClipRect();
    if (hit.hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      show_tooltip(seed_tooltip(chip.name, chip.pattern).c_str());
    }
    if (hit.clicked) clicked = chip.nightlord;
    x += w + sizing.gap;
  }
  if (clicked) toggle_chip(app, chips, *clicked);
  ImGui::Dummy(ImVec2(width, 46.f));
}

void all_patch_notes_body(const NewsItem& item) { notes_body(item.body); }

// The card's content: header, the newest item's title line, its notes and the link.
void all_patch_notes_link(const char* header, const NewsItem& item, std::optional<float> budget, std::size_t news_count,
                          Tab& tab) {
  const LaidOutText caption = layout_text(header, CAPTION_FONT, TEXT_FAINT, CAPTION_SPACING);
  paint_text(ImGui::GetWindowDrawList(), caption, ImGui::GetCursorScreenPos());
  ImGui::Dummy(ImVec2(caption.width(), caption.height()));
  news_item_header(item);
  if (budget) {
    // At most `budget` tall: as tall as the notes were last frame, when that is less.
    ImGuiStorage* st = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("patch-notes-height");
    const float last = st->GetFloat(key, *budget);
    const float h = std::max(1.f, std::min(*budget, last));
    const float w = ImGui::GetContentRegionAvail().x;
    ImGui::BeginChild("patch-notes-body", ImVec2(w, h), false, ImGuiWindowFlags_NoBackground);
    all_patch_notes_body(item);
    const float content = ImGui::GetCursorPosY();
    const bool more = ImGui::GetScrollMaxY() > 0.f || content > h + 0.5f;
    ImGui::EndChild();
    st->SetFloat(key, content);
    if (more) {
      const ImVec2 bmax = ImGui::GetItemRectMax();
      const ImVec2 fmin(ImGui::GetItemRectMin().x, bmax.y - 22.f);
      ImGui::GetWindowDrawList()->AddRectFilledMultiColor(fmin, bmax, TRANSPARENT.u32(), TRANSPARENT.u32(),
                                                          BODY_FADE.u32(), BODY_FADE.u32());
    }
  }
  if (link(patch_notes_link_text(news_count))) tab = Tab::News;
}

void patch_notes_card(const std::vector<NewsItem>& news, Tab& tab) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float remaining = ImGui::GetContentRegionAvail().y;
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;

  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6.f));
  ImGui::SetCursorScreenPos(ImVec2(top_left.x + 16.f, top_left.y + 12.f));
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  const float saved_work = win->WorkRect.Max.x, saved_content = win->ContentRegionRect.Max.x;
  win->WorkRect.Max.x -= 16.f;
  win->ContentRegionRect.Max.x -= 16.f;
  ImGui::BeginGroup();
  all_patch_notes_link("PATCH NOTES", news.front(), patch_notes_body_budget(remaining), news.size(), tab);
  ImGui::EndGroup();
  win->WorkRect.Max.x = saved_work;
  win->ContentRegionRect.Max.x = saved_content;
  ImGui::PopStyleVar();
  const float bottom = ImGui::GetItemRectMax().y + 12.f;
  dl->ChannelsSetCurrent(0);
  paint_card(dl, top_left, ImVec2(top_left.x + width, bottom));
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(ImVec2(top_left.x, bottom));
  ImGui::Dummy(ImVec2(width, 0.f));
}

}  // namespace

std::vector<SeedChip> seed_chips(const std::vector<SeedEntry>& pool) {
  std::vector<SeedChip> chips;
  for (const SeedEntry& e : pool) chips.push_back(SeedChip{e.nightlord, e.pattern, nightlord_name(e)});
  return chips;
}

UiRequest home_page(LauncherApp& app, GuiContext& ctx) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.f));
  UiRequest request = status_strip(app, ctx);
  ImGui::Dummy(ImVec2(0.f, 12.f));
  if (app.seed_pool) {
    seeds_card(app, seed_chips(*app.seed_pool));
    ImGui::Dummy(ImVec2(0.f, 12.f));
  }
  ImGui::PopStyleVar();
  if (app.manifest && !app.manifest->news.empty()) {
    patch_notes_card(app.manifest->news, app.pages.tab);
    ImGui::Dummy(ImVec2(0.f, 12.f));
  }
  return request;
}

}  // namespace orv::ui
