#include "ui/theme/theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/theme/embedded_fonts.h"

namespace orv::ui {
namespace {

// Every family, found on the system or not, draws the punctuation the launcher's texts use.
TEST(Theme, EveryFontHasThePunctuationOfTheTexts) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  apply_theme();
  unsigned char* alpha = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&alpha, &w, &h);
  for (Family family : {Family::Proportional, Family::Semibold, Family::Serif, Family::Monospace}) {
    for (float size : {11.5f, 12.5f, 14.f}) {
      ImFont* f = font(FontId{size, family});
      ASSERT_NE(f, nullptr);
      for (ImWchar code : {0x2026, 0x2022, 0x203A, 0x2014, 0x2192}) {
        const ImFontGlyph* g = f->FindGlyphNoFallback(code);
        ASSERT_NE(g, nullptr) << "family " << int(family) << " size " << size << " code " << std::hex << code;
        // Some ink in the glyph's box of the atlas.
        int ink = 0;
        for (int y = int(g->V0 * h); y < int(g->V1 * h); y++)
          for (int x = int(g->U0 * w); x < int(g->U1 * w); x++) ink += alpha[y * w + x] > 0;
        EXPECT_GT(ink, 0) << "family " << int(family) << " code " << std::hex << code;
      }
    }
  }
  ImGui::DestroyContext();
}

// How far a glyph of a face advances at a size, the face on its own.
float advance_of(std::span<const unsigned char> face, float size, ImWchar c) {
  ImFontAtlas atlas;
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;
  ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(face.data()), int(face.size()), size, &cfg);
  atlas.Build();
  return f->FindGlyphNoFallback(c)->AdvanceX;
}

// Without any of the system's font files (a Windows without Segoe UI, as under Wine or
// Proton), the text is drawn with the window's own proportional sans and the headings with its
// own serif; only the monospace family starts with the toolkit's bitmap font.
TEST(Theme, WithoutTheSystemsFontsTheWindowsOwnFontsStandIn) {
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  apply_theme([](platform::FontRole) { return std::vector<std::filesystem::path>{}; });
  const auto sans = embedded::font_file("sans");
  const auto serif = embedded::font_file("serif");
  ASSERT_FALSE(sans.empty());
  ASSERT_FALSE(serif.empty());
  for (float size : {11.f, 14.f, 22.f}) {
    const float sans_w = advance_of(sans, size, 'W'), serif_w = advance_of(serif, size, 'W');
    ASSERT_NE(sans_w, serif_w);
    EXPECT_FLOAT_EQ(font(FontId{size, Family::Proportional})->FindGlyphNoFallback('W')->AdvanceX, sans_w) << size;
    EXPECT_FLOAT_EQ(font(FontId{size, Family::Semibold})->FindGlyphNoFallback('W')->AdvanceX, sans_w) << size;
    EXPECT_FLOAT_EQ(font(FontId{size, Family::Serif})->FindGlyphNoFallback('W')->AdvanceX, serif_w) << size;
    ImFont* f = font(FontId{size, Family::Proportional});
    EXPECT_LT(f->FindGlyphNoFallback('i')->AdvanceX, f->FindGlyphNoFallback('W')->AdvanceX) << size;
  }
  ImFont* mono = font(STYLE_MONOSPACE);
  EXPECT_EQ(mono->FindGlyphNoFallback('i')->AdvanceX, mono->FindGlyphNoFallback('W')->AdvanceX);
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace orv::ui
