#include "platform/env.h"

#include <gtest/gtest.h>

#include "platform/self.h"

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

}  // namespace
}  // namespace orv::platform
