#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/files.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/fonts.h"
#include "support/whole_file.h"
#include "ui/theme/font_faces.h"
#include "ui/theme/glyph_set.h"
#include "ui/theme/text_layout.h"
#include "ui/theme/theme.h"

namespace orv::ui {
namespace {

std::string fonts_dir() { return ORVANDEL_TEST_FONTS_DIR; }

// Debian's faces in the roles of the system's: Liberation Sans for text and captions, EB
// Garamond for headings (which, unlike Liberation Sans, has a replacement character).
std::vector<std::filesystem::path> debian_faces(platform::FontRole role) {
  switch (role) {
    case platform::FontRole::Sans: return {u8path(fonts_dir() + "/truetype/liberation2/LiberationSans-Regular.ttf")};
    case platform::FontRole::SemiboldSans:
      return {u8path(fonts_dir() + "/truetype/liberation2/LiberationSans-Bold.ttf")};
    case platform::FontRole::Serif: return {u8path(fonts_dir() + "/opentype/ebgaramond/EBGaramond12-Regular.otf")};
  }
  return {};
}

// A system whose fallback face is DejaVu Sans, which draws Armenian (Liberation Sans does
// not) but no Thai; every call is counted.
int g_fallback_calls = 0;
std::vector<platform::FontFile> dejavu_fallback(const std::vector<char32_t>&) {
  ++g_fallback_calls;
  return {platform::FontFile{u8path(fonts_dir() + "/truetype/dejavu/DejaVuSans.ttf"), 0}};
}

class Glyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // The glyphs a text resolves to in a font, once the atlas was built for it.
  static std::vector<const ImFontGlyph*> resolved(const std::string& text, FontId font_id) {
    want_glyphs(text);
    refresh_glyphs();
    return layout_text(text, font_id, TEXT).glyphs;
  }
  static std::vector<char32_t> code_points(const std::string& text) {
    std::vector<char32_t> out;
    for_each_code_point(text, [&](char32_t cp) { out.push_back(cp); });
    return out;
  }
};

constexpr FontId FAMILIES[] = {STYLE_BODY, {12.5f, Family::Semibold}, STYLE_HEADING, STYLE_MONOSPACE};

// A text in any script the faces carry is drawn with each character's own glyph, in every
// family; a script none of them has comes from the system's face for it.
TEST_F(Glyphs, EveryScriptTheFacesCarryResolvesToItsOwnGlyphs) {
  g_fallback_calls = 0;
  apply_theme(debian_faces, dejavu_fallback);
  EXPECT_EQ(g_fallback_calls, 0);  // nothing asked of the system before a text needs it
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"Western European", "Gr\u00fc\u00dfe, \u00c9lodie"},
      {"Central European", "\u0141\u00f3d\u017a \u0159\u00ed\u0161e"},
      {"Greek", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"},
      {"Cyrillic", "\u0410\u0434\u0435\u043b\u044c \u0440\u0443\u0441\u0441\u043a\u0438\u0439"},
      {"a Cyrillic install path", "C:\\Users\\\u0410\u043d\u043d\u0430\\Games\\Orvandel"},
      {"Armenian, from the system's face", "\u0540\u0561\u0575\u0565\u0580\u0565\u0576"},
  };
  for (const Case& c : cases) {
    for (FontId family : FAMILIES) {
      SCOPED_TRACE(std::string(c.name) + ", family " + std::to_string(int(family.family)));
      const std::vector<const ImFontGlyph*> glyphs = resolved(c.text, family);
      const std::vector<char32_t> cps = code_points(c.text);
      ASSERT_EQ(glyphs.size(), cps.size());
      for (std::size_t i = 0; i < cps.size(); ++i) {
        ASSERT_NE(glyphs[i], nullptr);
        EXPECT_EQ(char32_t(glyphs[i]->Codepoint), cps[i]) << "character " << i;
      }
    }
  }
  EXPECT_EQ(g_fallback_calls, 1);  // once, for the Armenian letters
}

// A character that no face draws, one beyond the toolkit's range and ill-formed UTF-8 draw the
// replacement glyph, with ink, never a "?": the face's own U+FFFD where it has one, else its
// .notdef box.
TEST_F(Glyphs, ACharacterNoFaceDrawsIsTheReplacementGlyph) {
  struct Setup {
    const char* name;
    FallbackSource fallbacks;
  };
  for (const Setup& setup : {Setup{"no system face", nullptr}, Setup{"a system face", dejavu_fallback}}) {
    ImGui::DestroyContext();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    apply_theme(debian_faces, setup.fallbacks);
    struct Case {
      const char* name;
      std::string text;
    };
    const Case cases[] = {
        {"Thai", "\u0e01"},
        {"Chinese on a system without its face", "\u4e2d"},
        {"an emoji beyond 16 bits", "\U0001F600"},
        {"ill-formed UTF-8", "\xC3"},
    };
    unsigned char* alpha = nullptr;
    int w = 0, h = 0;
    for (const Case& c : cases) {
      for (FontId family : FAMILIES) {
        SCOPED_TRACE(std::string(setup.name) + ", " + c.name + ", family " + std::to_string(int(family.family)));
        const std::vector<const ImFontGlyph*> glyphs = resolved(c.text, family);
        ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&alpha, &w, &h);
        ASSERT_EQ(glyphs.size(), 1u);
        ASSERT_NE(glyphs[0], nullptr);
        if (c.name == std::string("Chinese on a system without its face") &&
            glyphs[0]->Codepoint != REPLACEMENT_CHARACTER)
          continue;  // the machine has a face for it after all
        EXPECT_EQ(glyphs[0]->Codepoint, REPLACEMENT_CHARACTER);
        EXPECT_TRUE(glyphs[0]->Visible);
        EXPECT_GT(glyphs[0]->AdvanceX, 0.f);
        // On the line: between the top of the row and a little below its baseline.
        EXPECT_GE(glyphs[0]->Y0, 0.f);
        EXPECT_LE(glyphs[0]->Y1, font(family)->FontSize * 1.2f);
        int ink = 0;
        for (int y = int(glyphs[0]->V0 * h); y < int(glyphs[0]->V1 * h); y++)
          for (int x = int(glyphs[0]->U0 * w); x < int(glyphs[0]->U1 * w); x++) ink += alpha[y * w + x] > 0;
        EXPECT_GT(ink, 4);
      }
    }
  }
}

// The atlas is built again only when a text brings a character it lacks, and the system is
// asked for a face once per character, however often the text comes back.
TEST_F(Glyphs, OnlyNewCharactersBuildTheAtlasAgain) {
  g_fallback_calls = 0;
  apply_theme(debian_faces, dejavu_fallback);
  EXPECT_FALSE(refresh_glyphs());
  want_glyphs("Plain text \u2014 \u00e9t\u00e9 \u2026");
  EXPECT_FALSE(refresh_glyphs());
  const std::string news = "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u0e01";
  layout_text(news, STYLE_BODY, TEXT);
  EXPECT_TRUE(refresh_glyphs());
  EXPECT_EQ(g_fallback_calls, 1);  // for the Thai letter, which DejaVu Sans lacks too
  layout_text(news, STYLE_BODY, TEXT);
  text_width(news, STYLE_SMALL);
  EXPECT_FALSE(refresh_glyphs());
  want_glyphs("\u0e01\u0e01");
  EXPECT_FALSE(refresh_glyphs());
  EXPECT_EQ(g_fallback_calls, 1);
}

TEST(GlyphSet, HoldsTheBaseAndWhatTextsAdd) {
  GlyphSet set;
  EXPECT_TRUE(set.holds(U'A'));
  EXPECT_TRUE(set.holds(U'\u00ff'));
  EXPECT_TRUE(set.holds(U'\u2026'));
  EXPECT_TRUE(set.holds(REPLACEMENT_CHARACTER));
  EXPECT_FALSE(set.holds(U'\u03a9'));
  const std::vector<ImWchar> base = set.ranges();
  EXPECT_FALSE(set.want("ASCII only"));
  EXPECT_FALSE(set.want("caf\u00e9 \u2014 \U0001F600 \xC3"));  // the base, or drawn as U+FFFD
  EXPECT_EQ(set.ranges(), base);
  EXPECT_TRUE(set.want("\u03a9\u03a8 \u0100"));
  EXPECT_FALSE(set.want("\u03a8\u03a9"));
  EXPECT_EQ(set.added(), (std::vector<char32_t>{0x100, 0x3A8, 0x3A9}));
  // Pairs of first and last, ascending, closed by 0: 0x100 joins Latin-1's range, the two Greek
  // letters make one range of their own.
  const std::vector<ImWchar> r = set.ranges();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], 0x20);
  EXPECT_EQ(r[1], 0x100);
  EXPECT_EQ(r[2], 0x3A8);
  EXPECT_EQ(r[3], 0x3A9);
  EXPECT_EQ(r.back(), 0);
  EXPECT_EQ(r.size(), base.size() + 2);
}

TEST(FontFaces, WhatAFaceDrawsAndWhetherItOpens) {
  Result<std::string, FileError> sans =
      read_file(u8path(fonts_dir() + "/truetype/liberation2/LiberationSans-Regular.ttf"));
  ASSERT_TRUE(sans);
  EXPECT_TRUE(face_opens(*sans, 0));
  EXPECT_FALSE(face_opens(*sans, 1));  // a single face, not a collection
  EXPECT_FALSE(face_opens("not a font file at all", 0));
  EXPECT_EQ(face_draws(*sans, 0, {U'A', U'\u03a9', U'\u0531', REPLACEMENT_CHARACTER, U'\u0416'}),
            (std::vector<char32_t>{U'A', U'\u03a9', U'\u0416'}));
  const std::optional<GlyphBitmap> box = notdef_glyph(*sans, 0, 14.f);
  ASSERT_TRUE(box);
  EXPECT_GT(box->width, 2);
  EXPECT_GT(box->height, 4);
  EXPECT_LT(box->y0, 0);  // above the baseline
  EXPECT_GT(box->advance, float(box->width));
}

// The system names a face for a script the window's faces lack: fontconfig on Linux (this
// machine's DejaVu Sans draws Armenian), the fallback faces of the font folder on Windows.
TEST(FontFaces, TheSystemOffersAFaceForAScriptTheWindowsFacesLack) {
  const std::vector<platform::FontFile> offered = platform::fallback_fonts({U'\u0540', U'\u0561'});
  bool any_read = false, any_draws = false;
  for (const platform::FontFile& f : offered) {
    Result<std::string, FileError> bytes = read_file(f.path);
    if (!bytes) continue;
    any_read = true;
    if (!face_draws(*bytes, f.index, {U'\u0540', U'\u0561'}).empty()) any_draws = true;
  }
  if (!any_read) GTEST_SKIP() << "none of the faces this system offers is installed";
  EXPECT_TRUE(any_draws);
}

// With the system's own fallback, a Chinese text resolves to glyphs of a system face where
// the system has one (this machine may not: the test then has nothing to show).
TEST_F(Glyphs, ChineseComesFromTheSystemsFaceWhereThereIsOne) {
  apply_theme();
  const std::string text = "\u4e2d\u6587";
  const std::vector<const ImFontGlyph*> glyphs = resolved(text, STYLE_BODY);
  ASSERT_EQ(glyphs.size(), 2u);
  if (glyphs[0]->Codepoint == REPLACEMENT_CHARACTER) GTEST_SKIP() << "no face of this system draws Chinese";
  EXPECT_EQ(glyphs[0]->Codepoint, 0x4e2d);
  EXPECT_EQ(glyphs[1]->Codepoint, 0x6587);
}

}  // namespace
}  // namespace orv::ui
