#include "core/open.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orv {

TEST(Open, NotepadOnAMissingFileReturnsTheCallersText) {
  test::TempDir dir;
  const std::string text = "debug-nightreign.toml is missing: run Verify files to restore it.";
  auto r = open_in_notepad(dir.path() / "natives" / "debug-nightreign.toml", text);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), text);
}

TEST(Open, OnlyWebAddressesAndSteamsMainWindow) {
  for (const char* ok :
       {"https://orvandel.net/news/1", "http://example.net", "HTTPS://X.net/a?b=c&d=e", "steam://open/main"}) {
    EXPECT_TRUE(is_openable_address(ok)) << ok;
  }
  for (const char* bad :
       {"", "https://", "file:///C:/Windows/System32/calc.exe", "C:\\Windows\\notepad.exe", "steam://run/12345",
        "steam://open/main2", "javascript:alert(1)", "ms-settings:", "https://a.net/ & calc", "https://a.net/\n",
        "\\\\server\\share\\x.exe", "https:\\\\a.net", " https://a.net"}) {
    EXPECT_FALSE(is_openable_address(bad)) << bad;
  }
}

}  // namespace orv
