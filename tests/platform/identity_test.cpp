#include "platform/identity.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "platform/child_process.h"
#include "support/build_paths.h"
#include "support/env_guard.h"

namespace orv::platform {
namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool holds(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

TEST(SystemNames, LinuxHomeLoginAndHostName) {
  if (test::windows_build()) GTEST_SKIP() << "the Linux build's names";
  test::EnvGuard env;
  env.set("HOME", "/home/zorbrak-test");
  SystemNames names = system_names();
  EXPECT_EQ(names.homes, std::vector<fs::path>{fs::path("/home/zorbrak-test")});
  auto login = run_capture("/usr/bin/id", {"-un"}, std::chrono::seconds(20));
  ASSERT_TRUE(login) << login.error();
  EXPECT_TRUE(holds(names.users, trimmed(login->out))) << login->out;
  auto host = run_capture("/bin/cat", {"/proc/sys/kernel/hostname"}, std::chrono::seconds(20));
  ASSERT_TRUE(host) << host.error();
  EXPECT_TRUE(holds(names.computers, trimmed(host->out))) << host->out;
  // Without HOME, the account's own home.
  env.set("HOME", std::nullopt);
  names = system_names();
  ASSERT_EQ(names.homes.size(), 1u);
  EXPECT_TRUE(names.homes[0].is_absolute()) << path_text(names.homes[0]);
  EXPECT_TRUE(code_page_forms("Se\xC3\xA1n").empty());
}

TEST(SystemNames, WindowsDnsHostAndWinesUnixNames) {
  if (!test::windows_build()) GTEST_SKIP() << "the Windows build's names";
  SystemNames names = system_names();
  ASSERT_FALSE(names.computers.empty());
  EXPECT_FALSE(names.computers[0].empty());
  // Under Wine, the Unix home and login as its own variables give them.
  test::EnvGuard env;
  env.set("WINEHOMEDIR", "\\??\\Z:\\home\\zorbrak");
  env.set("WINEUSERNAME", "zorbrak");
  names = system_names();
  EXPECT_EQ(names.homes, std::vector<fs::path>{u8path("Z:\\home\\zorbrak")});
  EXPECT_EQ(names.users, std::vector<std::string>{"zorbrak"});
  env.set("WINEHOMEDIR", std::nullopt);
  env.set("WINEUSERNAME", std::nullopt);
  names = system_names();
  EXPECT_TRUE(names.homes.empty());
  EXPECT_TRUE(names.users.empty());
  // ASCII is itself in every ANSI code page; an accent takes one byte of its own.
  EXPECT_EQ(code_page_forms("Ann"), (std::vector<std::string>{"Ann", "ANN", "ann"}));
  for (const std::string& form : code_page_forms("Se\xC3\xA1n")) {
    EXPECT_EQ(form.size(), 4u);
    EXPECT_EQ(form.substr(0, 2) == "Se" || form.substr(0, 2) == "SE" || form.substr(0, 2) == "se", true) << form;
  }
}

}  // namespace
}  // namespace orv::platform
