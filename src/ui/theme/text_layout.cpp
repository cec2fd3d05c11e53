#include "ui/theme/text_layout.h"

#include <functional>

#include <imgui_internal.h>

namespace orv::ui {

namespace {

float glyph_advance(ImFont* f, float scale, unsigned int cp) { return f->GetCharAdvance(ImWchar(cp)) * scale; }

}  // namespace

LaidOutText layout_text(std::string_view text, FontId font_id, Color32 colour, float letter_spacing) {
  LaidOutText t;
  t.font = font(font_id);
  t.size = font_id.size;
  t.colour = colour;
  t.text = std::string(text);
  want_glyphs(t.text);
  if (!t.font) return t;
  const float scale = font_id.size / t.font->FontSize;
  float x = 0.f;
  const char* s = t.text.data();
  const char* end = s + t.text.size();
  while (s < end) {
    unsigned int cp = 0;
    int n = ImTextCharFromUtf8(&cp, s, end);
    if (n <= 0) break;
    s += n;
    t.x.push_back(x);
    // Tabs and line breaks take room but have no glyph (the font would give its replacement).
    const bool control = cp == '\t' || cp == '\n' || cp == '\r';
    t.glyphs.push_back(control ? nullptr : t.font->FindGlyph(ImWchar(cp)));
    x += glyph_advance(t.font, scale, cp) + letter_spacing;
  }
  t.dims = ImVec2(x, font_id.size);
  return t;
}

void paint_text(ImDrawList* dl, const LaidOutText& t, ImVec2 pos) { paint_text(dl, t, pos, t.colour); }

void paint_text(ImDrawList* dl, const LaidOutText& t, ImVec2 pos, Color32 colour) {
  if (!t.font || t.text.empty()) return;
  const float scale = t.size / t.font->FontSize;
  const ImU32 col = colour.u32();
  for (std::size_t i = 0; i < t.glyphs.size() && i < t.x.size(); ++i) {
    const ImFontGlyph* g = t.glyphs[i];
    if (!g || !g->Visible) continue;  // spaces have no ink
    const float x = pos.x + t.x[i];
    const float y = pos.y;
    dl->PrimReserve(6, 4);
    dl->PrimRectUV(ImVec2(x + g->X0 * scale, y + g->Y0 * scale), ImVec2(x + g->X1 * scale, y + g->Y1 * scale),
                   ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V1), col);
  }
}

float text_width(std::string_view text, FontId font_id) {
  want_glyphs(text);
  ImFont* f = font(font_id);
  if (!f) return 0.f;
  std::string s(text);
  return f->CalcTextSizeA(font_id.size, FLT_MAX, 0.f, s.c_str()).x;
}

namespace {

constexpr std::string_view MIDDLE_DOT = "\xC2\xB7";

// Where a word too wide for a line is cut: after the last separator whose part fits, else
// after the last whole code point that fits (at least one).
std::size_t cut_word(std::string_view word, const std::function<float(std::string_view)>& w, float width) {
  std::size_t best = 0, best_sep = 0;
  for (std::size_t i = 1; i <= word.size(); ++i) {
    if (i < word.size() && (static_cast<unsigned char>(word[i]) & 0xC0) == 0x80) continue;
    if (w(word.substr(0, i)) > width) break;
    best = i;
    if (word[i - 1] == '\\' || word[i - 1] == '/') best_sep = i;
  }
  if (best_sep > 0) return best_sep;
  if (best > 0) return best;
  std::size_t n = 1;
  while (n < word.size() && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::vector<std::string> break_lines(std::string_view text, FontId font_id, float width) {
  std::vector<std::string> lines;
  want_glyphs(text);
  ImFont* f = font(font_id);
  const auto w = [&](std::string_view t) {
    if (!f) return 0.f;
    return f->CalcTextSizeA(font_id.size, FLT_MAX, 0.f, t.data(), t.data() + t.size()).x;
  };
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    std::string line;
    bool any = false;
    std::size_t i = 0;
    while (i < para.size()) {
      const std::size_t word_start = i;
      std::size_t sp = para.find(' ', i);
      if (para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i) == MIDDLE_DOT) {
        // A separator goes with what it introduces: it starts that line, never ends one.
        std::size_t next = sp == std::string_view::npos ? para.size() : sp;
        while (next < para.size() && para[next] == ' ') ++next;
        sp = para.find(' ', next);
      }
      std::string_view word =
          para.substr(word_start, sp == std::string_view::npos ? std::string_view::npos : sp - word_start);
      i = sp == std::string_view::npos ? para.size() : sp + 1;
      const std::string joined = any ? line + " " + std::string(word) : std::string(word);
      if (w(joined) <= width) {
        line = joined;
        any = true;
        continue;
      }
      if (any) {
        // The spaces the line breaks at go with the break.
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line.clear();
        any = false;
      }
      while (w(word) > width && word.size() > 1) {
        const std::size_t cut = cut_word(word, w, width);
        if (cut >= word.size()) break;
        lines.emplace_back(word.substr(0, cut));
        word.remove_prefix(cut);
      }
      line = std::string(word);
      any = true;
    }
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string cut_to_width(std::string_view text, FontId font_id, float width) {
  std::string all(text);
  want_glyphs(all);
  ImFont* f = font(font_id);
  if (!f) return all;
  auto w = [&](const std::string& t) { return f->CalcTextSizeA(font_id.size, FLT_MAX, 0.f, t.c_str()).x; };
  if (w(all) <= width) return all;
  const std::string ell = "\xE2\x80\xA6";
  // Drop whole code points from the end until the rest and the ellipsis fit.
  while (!all.empty() && w(all + ell) > width) {
    std::size_t n = all.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(all[n]) & 0xC0) == 0x80) --n;
    all.resize(n);
  }
  return all + ell;
}

std::vector<std::string> wrap_rows(std::string_view text, FontId font_id, float width, int max_rows) {
  std::vector<std::string> rows;
  want_glyphs(text);
  ImFont* f = font(font_id);
  if (max_rows < 1) max_rows = 1;
  std::string all(text);
  if (!f) {
    rows.push_back(all);
    return rows;
  }
  const float scale = font_id.size / f->FontSize;
  const char* s = all.c_str();
  const char* end = s + all.size();
  bool cut = false;
  while (s < end) {
    if (int(rows.size()) == max_rows) {
      cut = true;
      break;
    }
    const char* line_end = s;
    while (line_end < end && *line_end != '\n') ++line_end;
    const char* brk = f->CalcWordWrapPositionA(scale, s, line_end, width > 1.f ? width : 1.f);
    if (brk == s) brk = s + 1;  // at least one character a row
    std::string row(s, brk);
    while (!row.empty() && (row.back() == '\r' || row.back() == ' ')) row.pop_back();
    rows.push_back(row);
    s = brk;
    while (s < line_end && *s == ' ') ++s;  // the wrap swallows the spaces it broke at
    if (s == line_end && s < end) ++s;      // past the line break
  }
  if (cut && !rows.empty()) {
    // The last kept row ends with an ellipsis, shortened until it fits.
    std::string& last = rows.back();
    const std::string ell = "\xE2\x80\xA6";
    auto fits = [&](const std::string& r) {
      return f->CalcTextSizeA(font_id.size, FLT_MAX, 0.f, (r + ell).c_str()).x <= width;
    };
    while (!last.empty() && !fits(last)) {
      // drop one UTF-8 code point from the end
      std::size_t n = last.size() - 1;
      while (n > 0 && (static_cast<unsigned char>(last[n]) & 0xC0) == 0x80) --n;
      last.resize(n);
    }
    while (!last.empty() && last.back() == ' ') last.pop_back();
    last += ell;
  }
  return rows;
}

}  // namespace orv::ui
