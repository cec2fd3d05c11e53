#include "ui/theme/theme.h"

#include <gtest/gtest.h>

#include <imgui.h>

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

}  // namespace
}  // namespace orv::ui
