#include "platform/env.h"

#include <gtest/gtest.h>

#include "platform/self.h"
#include "support/build_paths.h"

namespace orv::platform {
namespace {

TEST(Env, SetReadAndUnsetKeepUtf8) {
  set_env("ORVANDEL_TEST_VAR", "Zoë");
  EXPECT_EQ(get_env("ORVANDEL_TEST_VAR"), std::optional<std::string>("Zoë"));
  unset_env("ORVANDEL_TEST_VAR");
  EXPECT_FALSE(get_env("ORVANDEL_TEST_VAR").has_value());
}

TEST(Self, KnowsItsOwnExecutable) {
  auto exe = current_exe_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_NE(exe->filename().string().find("orvandel_tests"), std::string::npos);
  EXPECT_GT(current_pid(), 0u);
}

// cmd's `--move-install "D:\Games\Orvandel\"` arrives as D:\Games\Orvandel": the backslash
// before the closing quote makes it a quote of the text. On Windows, where no name holds a
// quote, a single one at the end of a folder's argument is the backslash that ended it.
TEST(Self, AFolderArgumentEndingInAQuoteEndsInABackslashOnWindows) {
  struct Case {
    const char* name;
    std::string given;
    std::string windows;
  };
  const Case cases[] = {
      {"a quoted folder with a closing backslash", "D:\\Games\\Orvandel\"", "D:\\Games\\Orvandel\\"},
      {"a quoted drive", "D:\"", "D:\\"},
      {"a folder as typed without quotes", "D:\\Games\\Orvandel", "D:\\Games\\Orvandel"},
      {"two quotes at the end", "D:\\Games\"\"", "D:\\Games\"\""},
      {"a lone quote", "\"", "\\"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Elsewhere a quote is a letter a folder's name may end in.
    EXPECT_EQ(folder_argument(c.given), orv::test::windows_build() ? c.windows : c.given);
  }
}

}  // namespace
}  // namespace orv::platform
