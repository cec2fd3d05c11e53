#pragma once
// What the TOOLS page shows: its eight rows with their texts, icons and enabled flags, the
// look of a row, and the status notes its tools leave.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/status_note.h"

namespace orv::ui {

enum class ToolAction { Verify, BackUpSave, StartOver, SaveFolder, ModFolder, ConnectionLog, BugReport, ModSettings };

struct ToolsInputs {
  bool manifest_known = false;
  bool busy = false;
  bool demo = false;
  bool mod_save_present = false;  // some account's saves folder holds the mod save
  std::string mod_save_name;
};

struct ToolRow {
  std::string title;
  std::string subtitle;
  int icon = 0;  // 0 shield, 1 box, 2 folder, 3 cube, 4 pulse, 5 sliders, 6 chevrons, 7 tray
  bool enabled = true;
  ToolAction action = ToolAction::Verify;
};
std::array<ToolRow, 8> tool_rows(const ToolsInputs& in);

struct ToolRowLook {
  std::uint32_t fill = 0, outline = 0;
  std::uint32_t tile_fill = 0, tile_outline = 0;
  std::uint32_t icon = 0, title = 0, subtitle = 0;
  std::optional<std::uint32_t> chevron;  // enabled rows only
};
ToolRowLook tool_row_look(bool enabled, bool hovered);

// The note of "Connection log" and "Mod settings": amber when the file is missing, red
// when Notepad could not start, green when it opened.
StatusNote notepad_note(const Result<std::string>& opened, const std::string& missing_text);
inline constexpr const char* NO_CONNECTION_LOG =
    "No connection log yet: it is written the first time you start the game with the mod.";
inline constexpr const char* NO_MOD_SETTINGS = "debug-nightreign.toml is missing: run Verify files to restore it.";

}  // namespace orv::ui
