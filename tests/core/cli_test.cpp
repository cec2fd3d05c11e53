#include "core/cli.h"

#include <gtest/gtest.h>

namespace orv {

TEST(Cli, OptionsAndValues) {
  const Args args = {"orvandel.exe", "--screenshot", "--demo", "ready", "--demo", "checked", "--with"};
  EXPECT_TRUE(has_flag(args, "--demo"));
  EXPECT_FALSE(has_flag(args, "--Demo"));
  EXPECT_FALSE(has_flag(args, "--dem"));
  EXPECT_EQ(flag_value(args, "--demo"), "ready");  // the first occurrence counts
  EXPECT_EQ(flag_value(args, "--screenshot"), "--demo");
  EXPECT_EQ(flag_value(args, "--with"), std::nullopt);  // the last argument has no value
  EXPECT_EQ(flag_value(args, "--note"), std::nullopt);
  EXPECT_TRUE(args_have_verify({"x", "--update", "--verify"}));
  EXPECT_FALSE(args_have_verify({"x", "--update", "--Verify"}));
  EXPECT_TRUE(args_have_prepare_saves({"x", "--prepare-saves"}));
}

TEST(Cli, CommaLists) {
  EXPECT_TRUE(list_has("crash,", "crash"));
  EXPECT_TRUE(list_has("crash,", ""));
  EXPECT_FALSE(list_has("crash,", "save"));
  EXPECT_TRUE(list_has("crash, save", "crash"));
  EXPECT_FALSE(list_has("crash, save", "save"));
  EXPECT_TRUE(list_has("crash, save", " save"));
  EXPECT_TRUE(list_has("", ""));
  EXPECT_FALSE(list_has("", "crash"));
  EXPECT_TRUE(list_has("a,,windows", "windows"));
  EXPECT_FALSE(list_has("crashes", "crash"));
}

}  // namespace orv
