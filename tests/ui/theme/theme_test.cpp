#include "ui/theme/theme.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/files.h"
#include "base/utf8.h"
#include "support/whole_file.h"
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

std::string fonts_dir() { return ORVANDEL_TEST_FONTS_DIR; }

// A system with the faces a case names: Liberation Sans for text and captions, and the serif
// candidates in order.
struct SystemFaces {
  bool sans = false;
  bool semibold = false;
  std::vector<std::string> serif;  // file names under the fonts folder, tried in order
};
SystemFaces g_faces;

std::vector<std::filesystem::path> faces_of_case(platform::FontRole role) {
  std::vector<std::filesystem::path> out;
  switch (role) {
    case platform::FontRole::Sans:
      if (g_faces.sans) out.push_back(fonts_dir() + "/truetype/liberation2/LiberationSans-Regular.ttf");
      break;
    case platform::FontRole::SemiboldSans:
      if (g_faces.semibold) out.push_back(fonts_dir() + "/truetype/liberation2/LiberationSans-Bold.ttf");
      break;
    case platform::FontRole::Serif:
      for (const std::string& name : g_faces.serif) out.push_back(fonts_dir() + "/" + name);
      break;
  }
  return out;
}

std::string file_bytes(const std::string& path) {
  auto bytes = read_file(u8path(path));
  return bytes ? std::move(bytes.value()) : std::string();
}

// Each family takes the first face it finds in its order: semibold, then the proportional
// faces; serif, then the proportional faces; the proportional faces end with the window's own
// sans. So headings without a serif file are in the proportional face, never in a built-in
// serif; only the monospace family starts with the toolkit's bitmap font.
TEST(Theme, EachFamilyFallsBackInItsOrderOfFaces) {
  const std::string sans = file_bytes(fonts_dir() + "/truetype/liberation2/LiberationSans-Regular.ttf");
  const std::string bold = file_bytes(fonts_dir() + "/truetype/liberation2/LiberationSans-Bold.ttf");
  const std::string dejavu_serif = file_bytes(fonts_dir() + "/truetype/dejavu/DejaVuSerif.ttf");
  const auto own = embedded::font_file("sans");
  const std::string own_sans(reinterpret_cast<const char*>(own.data()), own.size());
  ASSERT_FALSE(sans.empty());
  ASSERT_FALSE(bold.empty());
  ASSERT_FALSE(dejavu_serif.empty());
  struct Case {
    const char* name;
    SystemFaces faces;
    const std::string* proportional;
    const std::string* semibold;
    const std::string* serif;
  };
  const Case cases[] = {
      // Without Garamond but with the next serif on the list (Palatino on Windows).
      {"the second serif file",
       {true, true, {"missing/GARA.TTF", "truetype/dejavu/DejaVuSerif.ttf"}},
       &sans,
       &bold,
       &dejavu_serif},
      {"no serif file", {true, true, {"missing/GARA.TTF"}}, &sans, &bold, &sans},
      {"no semibold file", {true, false, {"truetype/dejavu/DejaVuSerif.ttf"}}, &sans, &sans, &dejavu_serif},
      // A Windows without Segoe UI, as under Wine or Proton.
      {"no file at all", {false, false, {}}, &own_sans, &own_sans, &own_sans},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_faces = c.faces;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    apply_theme(faces_of_case, nullptr);
    for (float size : {11.f, 14.f, 22.f}) {
      const auto w = [&](const std::string* face) {
        return advance_of({reinterpret_cast<const unsigned char*>(face->data()), face->size()}, size, 'W');
      };
      EXPECT_FLOAT_EQ(font(FontId{size, Family::Proportional})->FindGlyphNoFallback('W')->AdvanceX, w(c.proportional))
          << size;
      EXPECT_FLOAT_EQ(font(FontId{size, Family::Semibold})->FindGlyphNoFallback('W')->AdvanceX, w(c.semibold)) << size;
      EXPECT_FLOAT_EQ(font(FontId{size, Family::Serif})->FindGlyphNoFallback('W')->AdvanceX, w(c.serif)) << size;
    }
    ImFont* mono = font(STYLE_MONOSPACE);
    EXPECT_EQ(mono->FindGlyphNoFallback('i')->AdvanceX, mono->FindGlyphNoFallback('W')->AdvanceX);
    ImGui::DestroyContext();
  }
}

}  // namespace
}  // namespace orv::ui
