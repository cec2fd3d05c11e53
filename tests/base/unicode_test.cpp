#include "base/unicode.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace orv {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct RepairCase {
  std::string in, out;
};

// One U+FFFD per maximal subpart of an ill-formed sequence (Unicode 3.9, the WHATWG decoder).
TEST(ValidUtf8, OneReplacementPerMaximalBadSubpart) {
  for (const RepairCase& c : {
           RepairCase{"", ""},
           {"plain", "plain"},
           {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
           {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
            "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
           {"a\xE2\x82z", "a" + R + "z"},  // a cut three-byte sequence
           {"\xE2\x82", R},                // cut at the end
           {"\xF0\x80", R + R},            // F0 takes no 80: each byte alone
           {"\xF0\x9F\x98", R},            // a cut four-byte sequence
           {"\xF0\x9F\x98z", R + "z"},
           {"\xC0\xAF", R + R},  // overlong: each byte
           {"\xE0\x80\xAF", R + R + R},
           {"\xED\xA0\x80", R + R + R},          // a surrogate: each byte
           {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
           {"\xF5\x80", R + R},
           {"\xFF", R},
           {"\x80\x80", R + R},  // lone continuation bytes
           {"\xC3(", R + "("},
           {"\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC"},
       }) {
    EXPECT_EQ(valid_utf8(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << testing::PrintToString(c.in);
    std::string walked;
    for_each_code_point(c.in, [&](char32_t cp) { append_utf8(walked, cp); });
    EXPECT_EQ(walked, c.out) << testing::PrintToString(c.in);
  }
}

TEST(Utf8SequenceLength, AWellFormedSequenceByItsLengthAnIllFormedOneAsZero) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t at, length;
  };
  const Case cases[] = {
      {"ASCII", "a", 0, 1},
      {"two bytes, lowest", "\xC2\x80", 0, 2},
      {"two bytes, highest", "\xDF\xBF", 0, 2},
      {"overlong two bytes", "\xC1\xBF", 0, 0},
      {"three bytes, lowest", "\xE0\xA0\x80", 0, 3},
      {"overlong three bytes", "\xE0\x9F\xBF", 0, 0},
      {"last before the surrogates", "\xED\x9F\xBF", 0, 3},
      {"a surrogate", "\xED\xA0\x80", 0, 0},
      {"four bytes, lowest", "\xF0\x90\x80\x80", 0, 4},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0, 4},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"no lead byte beyond F4", "\xF5\x80\x80\x80", 0, 0},
      {"a lone continuation byte", "\x80", 0, 0},
      {"cut off by the end", "\xE2\x82", 0, 0},
      {"a continuation byte missing", "\xE2\x82z", 0, 0},
      {"in the middle of a text", "ab\xC3\xA4z", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_sequence_length(c.text, c.at), c.length);
  }
}

TEST(Utf16ToUtf8, PairsSurrogatesAndReplacesLoneOnes) {
  using Units = std::vector<std::uint16_t>;
  EXPECT_EQ(utf16_to_utf8(Units{'a', 0xE4, 0x20AC}), "a\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(utf16_to_utf8(Units{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_to_utf8(Units{0xD83D, 'x', 0xDE00}), R + "x" + R);
  EXPECT_EQ(utf16_to_utf8(Units{0xD83D}), R);
  EXPECT_EQ(utf16_to_utf8(Units{0xDE00, 0xD83D}), R + R);
}

TEST(Utf8ToUtf16, PairsAboveTheBasicPlaneAndReplacesBadBytes) {
  using Units = std::vector<std::uint16_t>;
  EXPECT_EQ(utf8_to_utf16("a\xC3\xA4\xE2\x82\xAC"), (Units{'a', 0xE4, 0x20AC}));
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), (Units{0xD83D, 0xDE00}));
  EXPECT_EQ(utf8_to_utf16("x\xFFy"), (Units{'x', 0xFFFD, 'y'}));
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE7\x8E\x8B")),
            "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE7\x8E\x8B");
}

// Texts that are the same name to a reader share one key; texts that are not keep theirs apart.
TEST(MatchKey, CaseCompositionAndCompatibilityForms) {
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"ASCII case", "Annabel", "ANNABEL", true},
      {"Latin accent in capitals", "Se\xC3\xA1n", "SE\xC3\x81N", true},
      {"decomposed accent", "Se\xC3\xA1n", "Sea\xCC\x81n", true},
      {"Cyrillic capitals", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD", "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", true},
      {"no-break space", "Zorbrak Quillon", "Zorbrak\xC2\xA0Quillon", true},
      {"full-width letters", "Ann", "\xEF\xBC\xA1\xEF\xBD\x8E\xEF\xBD\x8E", true},
      {"sharp s folds to ss",
       "Stra\xC3\x9F"
       "e",
       "STRASSE", true},
      {"Hangul syllable and its jamo", "\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", true},
      // dot below (class 220) and circumflex (230) typed in either order
      {"marks in either order", "e\xCC\xA3\xCC\x82", "e\xCC\x82\xCC\xA3", true},
      {"precomposed with two marks", "Vi\xE1\xBB\x87t", "VIE\xCC\x82\xCC\xA3T", true},
      {"an accent is not its letter", "Sean", "Se\xC3\xA1n", false},
      {"two marks of one class keep their order", "e\xCC\x81\xCC\x80", "e\xCC\x80\xCC\x81", false},
      {"Chinese has no case", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", "\xE7\x8E\x8B\xE5\xB0\x8F", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(match_key(c.a) == match_key(c.b), c.same);
  }
  EXPECT_EQ(match_key("Sea\xCC\x81N"), (std::u32string{U's', U'e', U'a', 0x301, U'n'}));
  EXPECT_EQ(combining_class(0x301), 230);
  EXPECT_EQ(combining_class(0x323), 220);
  EXPECT_EQ(combining_class(U'a'), 0);
  EXPECT_EQ(combining_class(0x4E00), 0);
}

TEST(PathText, LossyStrictAndUtf16Length) {
  const fs::path good = u8path("a/\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(path_text_lossy(good), "a/\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(path_text_strict(good), std::optional<std::string>("a/\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_EQ(path_utf16_len(good), 5u);  // the emoji counts twice
#ifdef _WIN32
  const fs::path bad(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'z'});
#else
  const fs::path bad(std::string("a\xE2\x82z"));
#endif
  EXPECT_EQ(path_text_lossy(bad), "a" + R + "z");
  EXPECT_EQ(path_text_strict(bad), std::nullopt);
  EXPECT_EQ(path_utf16_len(bad), 3u);  // the bad part counts as its one U+FFFD
}

}  // namespace
}  // namespace orv
