#include "platform/file_names.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace orv::platform {
namespace {

#ifdef _WIN32
// Wine keeps upper-case tables of its own, which fold fewer letters than Windows' do.
bool under_wine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The system's own comparison of two file names, case ignored.
bool system_takes_as_one(const std::string& a, const std::string& b) {
  const std::wstring wa = u8path(a).native(), wb = u8path(b).native();
  return ::CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()), TRUE) ==
         CSTR_EQUAL;
}
#endif

// Letters whose upper and lower cases do not map back and forth: NTFS folds through its
// upper-case table, so a lower-casing key would part names it takes as one ("ſ" and "S")
// and join names it keeps apart (the Kelvin sign and "k").
TEST(FileNameCaseKey, LettersAsTheSystemsUpperCaseTableFoldsThem) {
  struct Case {
    const char* name;
    std::string a, b;
    bool one_on_windows;
  };
  const Case cases[] = {
      {"ASCII letters", "Mod/Data.BIN", "mod/data.bin", true},
      {"long s and S", "\xc5\xbf.bin", "S.bin", true},
      {"dotless i and I", "\xc4\xb1.bin", "I.bin", true},
      {"micro sign and capital mu", "\xc2\xb5.bin", "\xce\x9c.bin", true},
      {"final sigma and capital sigma", "\xcf\x82.bin", "\xce\xa3.bin", true},
      {"final and medial sigma", "\xcf\x82.bin", "\xcf\x83.bin", true},
      {"Kelvin sign and k", "\xe2\x84\xaa.bin", "k.bin", false},
      {"Kelvin sign and K", "\xe2\x84\xaa.bin", "K.bin", false},
      {"Ohm sign and omega", "\xe2\x84\xa6.bin", "\xcf\x89.bin", false},
      {"sharp s and SS", "\xc3\x9f.bin", "SS.bin", false},
      {"A with a ring, two ways", "\xc3\x85.bin", "A\xcc\x8a.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool one = file_name_case_key(c.a) == file_name_case_key(c.b);
#ifdef _WIN32
    // The key parts and joins names exactly as the system's ordinal comparison does, and
    // on Windows itself that is its file systems' table.
    EXPECT_EQ(one, system_takes_as_one(c.a, c.b));
    if (!under_wine()) EXPECT_EQ(one, c.one_on_windows);
#else
    EXPECT_FALSE(one);
#endif
  }
  // Elsewhere every byte tells names apart.
#ifndef _WIN32
  EXPECT_EQ(file_name_case_key("Mod/\xc5\xbf.bin"), "Mod/\xc5\xbf.bin");
#endif
}

}  // namespace
}  // namespace orv::platform
