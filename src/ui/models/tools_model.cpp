#include "ui/models/tools_model.h"

#include <fmt/format.h>

#include "ui/models/backdrop_scene.h"
#include "ui/theme/model_colours.h"

namespace orv::ui {

std::array<ToolRow, 8> tool_rows(const ToolsInputs& in) {
  return {{
      {"Verify files", "Re-check every file and repair damage", 0, in.manifest_known && !in.busy, ToolAction::Verify},
      {"Back up save", fmt::format("Copy {} to save-backups", in.mod_save_name), 1, in.mod_save_present && !in.demo,
       ToolAction::BackUpSave},
      {"Start over from my vanilla save", "Replace your Orvandel save with a copy of your vanilla one", 6, !in.busy,
       ToolAction::StartOver},
      {"Save folder", "Open your Nightreign saves", 2, true, ToolAction::SaveFolder},
      {"Mod folder", "Open the Orvandel install folder", 3, true, ToolAction::ModFolder},
      {"Connection log", "Open nr_redirect.log in Notepad", 4, true, ToolAction::ConnectionLog},
      {"Send a bug report", "Zip your logs with a note, to send or to save", 7, true, ToolAction::BugReport},
      {"Mod settings", "Edit debug-nightreign.toml in Notepad", 5, true, ToolAction::ModSettings},
  }};
}

ToolRowLook tool_row_look(bool enabled, bool hovered) {
  const bool hot = enabled && hovered;
  const float h = enabled ? 1.f : 0.4f;
  ToolRowLook l;
  l.fill = hot ? pack_rgba(30, 23, 22, 220) : pack_rgba(14, 9, 18, 205);
  l.outline = hot ? model_colour::WINE : model_colour::CONTROL_STROKE;
  l.tile_fill = pack_rgba(34, 26, 20, 200);
  l.tile_outline = colour_at_strength(model_colour::WINE, 0.6f * h);
  l.icon = colour_at_strength(hot ? model_colour::ACCENT_AMBER : model_colour::ROSE, h);
  l.title = colour_at_strength(model_colour::ROSE, h);
  l.subtitle = colour_at_strength(model_colour::TEXT_MUTED, h);
  if (enabled) l.chevron = hot ? model_colour::ROSE : pack_rgba(90, 42, 53, 153);
  return l;
}

StatusNote notepad_note(const Result<std::string>& opened, const std::string& missing_text) {
  if (opened) return {opened.value(), model_colour::GOOD_GREEN};
  if (opened.error() == missing_text) return {opened.error(), model_colour::ACCENT_AMBER};
  return {opened.error(), model_colour::BAD_RED};
}

}  // namespace orv::ui
