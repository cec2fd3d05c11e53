#include "core/toml_edit.h"

#include <gtest/gtest.h>

namespace orv {

TEST(TomlEdit, ReplacesAValueWhereItStands) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"# settings\ninstall_dir = 'D:\\old'   # moved by hand\nclose_on_launch = false\n",
       "# settings\ninstall_dir = \"E:\\\\Orvandel\"   # moved by hand\nclose_on_launch = false\n"},
      {"\"install_dir\"=\"x\"\r\n\r\n[extra]\r\ninstall_dir = 1\r\n",
       "\"install_dir\"=\"E:\\\\Orvandel\"\r\n\r\n[extra]\r\ninstall_dir = 1\r\n"},
      {"name = \"\xc3\xa9\xe2\x82\xac\"; install_dir = \"\"\"\nold\n\"\"\"\nz = 1",
       ""},  // not TOML (the ';'): refused below
      {"a = \"\xc3\xa9\xe2\x82\xac\"\n  install_dir\t=\t\"\"\"\nold\n\"\"\" # c\nz = 1",
       "a = \"\xc3\xa9\xe2\x82\xac\"\n  install_dir\t=\t\"E:\\\\Orvandel\" # c\nz = 1"},
      {"\xEF\xBB\xBFinstall_dir = \"x\"\n", "\xEF\xBB\xBFinstall_dir = \"E:\\\\Orvandel\"\n"},
  };
  for (const Case& c : cases) {
    auto r = toml_set_top_level(c.in, "install_dir", std::string("E:\\Orvandel"));
    if (c.out.empty()) {
      EXPECT_FALSE(r.ok()) << c.in;
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, c.out);
  }
}

TEST(TomlEdit, AddsToTheTopLevelTable) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", "install_dir = \"C:\\\\G\"\n"},
      {"# only a comment", "# only a comment\ninstall_dir = \"C:\\\\G\"\n"},
      {"a = 1\n\n# about the table\n[t]\nx = 1\n",
       "a = 1\ninstall_dir = \"C:\\\\G\"\n\n# about the table\n[t]\nx = 1\n"},
      {"[t]\nx = 1\n", "install_dir = \"C:\\\\G\"\n[t]\nx = 1\n"},
      // A '[' that opens a line inside a multi-line array is no table header.
      {"a = [\n  [1, 2],\n]\nb = '''\n[not]\n'''\n[t]\n",
       "a = [\n  [1, 2],\n]\nb = '''\n[not]\n'''\ninstall_dir = \"C:\\\\G\"\n[t]\n"},
      {"a = 1", "a = 1\ninstall_dir = \"C:\\\\G\"\n"},
      {"a = 1\r\n[[list]]\r\nx = 1\r\n", "a = 1\r\ninstall_dir = \"C:\\\\G\"\r\n[[list]]\r\nx = 1\r\n"},
      {"site.name = \"x\"\n[t]\n", "site.name = \"x\"\ninstall_dir = \"C:\\\\G\"\n[t]\n"},
  };
  for (const Case& c : cases) {
    auto r = toml_set_top_level(c.in, "install_dir", std::string("C:\\G"));
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error();
    EXPECT_EQ(*r, c.out) << c.in;
  }
}

TEST(TomlEdit, OtherValueKindsAndQuotedKeys) {
  auto r = toml_set_top_level("x = 1\n", "close_on_launch", false);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "x = 1\nclose_on_launch = false\n");
  r = toml_set_top_level("x = 1\n", "x", std::int64_t{-7});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "x = -7\n");
  r = toml_set_top_level("", "a b", std::string("q\"\n\x01"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "\"a b\" = \"q\\\"\\n\\u0001\"\n");
}

TEST(TomlEdit, RemovesTheKeysLines) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"# keep\ninstall_dir = \"x\" # gone\nserver_url = \"s\"\n", "# keep\nserver_url = \"s\"\n"},
      {"install_dir = \"\"\"\nmulti\n\"\"\"\n[t]\ninstall_dir = 2\n", "[t]\ninstall_dir = 2\n"},
      {"a = 1\n  install_dir = 'x'", "a = 1\n"},
      {"a = 1\n", "a = 1\n"},
      {"a = 1\r\ninstall_dir = 'x'\r\nb = 2\r\n", "a = 1\r\nb = 2\r\n"},
  };
  for (const Case& c : cases) {
    auto r = toml_remove_top_level(c.in, "install_dir");
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error();
    EXPECT_EQ(*r, c.out) << c.in;
  }
}

TEST(TomlEdit, RefusesTablesAndBadText) {
  EXPECT_FALSE(toml_set_top_level("[install_dir]\nx = 1\n", "install_dir", std::string("a")).ok());
  EXPECT_FALSE(toml_set_top_level("install_dir.x = 1\n", "install_dir", std::string("a")).ok());
  EXPECT_FALSE(toml_remove_top_level("[[install_dir]]\n", "install_dir").ok());
  EXPECT_FALSE(toml_set_top_level("a = \n", "install_dir", std::string("a")).ok());
  MaybeError e = toml_syntax_error("a = 1\na = 2\n");
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find("at line 2 column"), std::string::npos) << *e;
  EXPECT_FALSE(toml_syntax_error("a = 1\n").has_value());
}

}  // namespace orv
