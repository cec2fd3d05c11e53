#pragma once
// Label and button widgets in the theme's look, for pages and dialogs.
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "ui/theme/theme.h"

namespace orv::ui {

// A button in the theme's control look: CONTROL_FILL / CONTROL_HOVER_FILL /
// CONTROL_ACTIVE_FILL, a 1-px CONTROL_STROKE outline (WINE while hovered), corner radius 3.
// Returns true on a primary click or keyboard activation; a disabled button never does.
// `size` components of 0 fit the caption (plus padding); `text_colour` of alpha 0 means TEXT.
bool themed_button(std::string_view caption, FontId font_id = STYLE_BUTTON, ImVec2 size = ImVec2(0, 0),
                   bool enabled = true, Color32 text_colour = TRANSPARENT, const char* id = nullptr);

// The caption at size 12.5, at least 24 tall.
bool small_button(std::string_view caption, bool enabled = true);

// A label in a colour, wrapping at the region's right edge.
void coloured_label(std::string_view text, Color32 colour, FontId font_id = STYLE_BODY);
// A label in the small text style, wrapping.
void rich_label(std::string_view text, Color32 colour);
// A link in ACCENT_AMBER (underlined while hovered, hand pointer); true on click.
bool link(std::string_view text, FontId font_id = STYLE_BODY);
// A tooltip of one label at most `max_width` wide, shown while the last item is hovered.
void hover_tooltip(std::string_view text, float max_width = 480.f);

// The look every modal dialog shares: the rest of the window dimmed with rgba(0,0,0,100)
// and inert, the dialog in WINDOW_FILL with a 1-point (60,60,60) stroke and corner radius 6,
// centred, `content_width` wide, items `item_spacing` apart. Call while the dialog's state is
// set; when it returns true draw the content and call end_dialog(). A dialog whose buttons
// clear its state calls close_dialog() in the same frame.
bool begin_dialog(const char* id, float content_width, float item_spacing = 6.f);
void end_dialog();
void close_dialog();
// The title at size 18 in TEXT; body text wraps in TEXT_MUTED.
void dialog_title(std::string_view text);
void dialog_body(std::string_view text);

// One line of patch notes, prepared for drawing.
struct NoteLine {
  bool bullet = false;
  std::string text;
  bool operator==(const NoteLine&) const = default;
};
// Splits notes into lines, drops trailing white space and empty lines, and strips every
// leading "- " of a bulleted line.
std::vector<NoteLine> prepare_notes(std::string_view notes);
// Draws notes: bulleted lines with a WINE bullet, the rest as wrapping labels, size 12.5.
void notes_body(std::string_view notes);
void notes_bullet(const std::string& text);

}  // namespace orv::ui
