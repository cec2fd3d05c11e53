#include "core/install_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/files.h"
#include "support/temp_dir.h"

namespace orv {

TEST(InstallState, DefaultStateBytes) {
  const std::string want =
      "{\n"
      "  \"release\": null,\n"
      "  \"profile\": null,\n"
      "  \"components\": {},\n"
      "  \"close_on_launch\": null,\n"
      "  \"crash_upload\": null,\n"
      "  \"crash_include_dump\": false,\n"
      "  \"logs_upload\": null,\n"
      "  \"move_prompted\": false,\n"
      "  \"save_override\": null,\n"
      "  \"skip_save_checks\": false,\n"
      "  \"me3_keep_own\": false,\n"
      "  \"seeds_off\": []\n"
      "}";
  EXPECT_EQ(serialize_install_state(InstallState{}), want);
}

InstallState sample_state() {
  InstallState s;
  s.release = "0.0.51";
  s.profile = "orvandel.me3";
  s.components["core"] = {"0.0.51", {{"mod/regulation.bin", std::string(64, 'a')}, {"natives/x.dll", "b\"\\"}}};
  s.components["extras"] = {"1.0", {}};
  s.close_on_launch = false;
  s.crash_upload = true;
  s.crash_include_dump = true;
  s.logs_upload = false;
  s.move_prompted = true;
  s.save_override = "C:\\Users\\P\xc3\xa4r\\NR0000.sl2";
  s.skip_save_checks = true;
  s.me3_keep_own = true;
  s.seeds_off = {3, 0, 255};
  return s;
}

TEST(InstallState, PrettyLayoutOfAFullState) {
  const std::string text = serialize_install_state(sample_state());
  EXPECT_NE(text.find("  \"components\": {\n"
                      "    \"core\": {\n"
                      "      \"version\": \"0.0.51\",\n"
                      "      \"files\": {\n"
                      "        \"mod/regulation.bin\": \"" +
                      std::string(64, 'a') +
                      "\",\n"
                      "        \"natives/x.dll\": \"b\\\"\\\\\"\n"
                      "      }\n"
                      "    },\n"
                      "    \"extras\": {\n"
                      "      \"version\": \"1.0\",\n"
                      "      \"files\": {}\n"
                      "    }\n"
                      "  },\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  \"seeds_off\": [\n    3,\n    0,\n    255\n  ]\n}"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '}');
}

TEST(InstallState, SaveThenLoadGivesTheSameRecord) {
  test::TempDir dir;
  const InstallState s = sample_state();
  ASSERT_EQ(save_install_state(s, dir.path() / "inst"), std::nullopt);
  EXPECT_TRUE(fs::exists(dir.path() / "inst" / ".orvandel" / "state.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "inst" / ".orvandel" / "state.json.tmp"));
  EXPECT_EQ(load_install_state(dir.path() / "inst"), s);
  // Writing again replaces the whole file.
  ASSERT_EQ(save_install_state(InstallState{}, dir.path() / "inst"), std::nullopt);
  EXPECT_EQ(load_install_state(dir.path() / "inst"), InstallState{});
}

TEST(InstallState, SaveFailsWhenTheFolderCannotBeMade) {
  test::TempDir dir;
  { std::ofstream(dir.path() / "file") << "x"; }
  MaybeError e = save_install_state(InstallState{}, dir.path() / "file");
  ASSERT_TRUE(e.has_value());
  EXPECT_FALSE(e->empty());
}

TEST(InstallState, MissingFileIsTheDefault) {
  test::TempDir dir;
  EXPECT_EQ(load_install_state(dir.path()), InstallState{});
  fs::create_directories(state_path(dir.path()));  // a folder where the file should be
  EXPECT_EQ(load_install_state(dir.path()), InstallState{});
}

TEST(InstallState, ReadsBothFormsAndSkipsUnknownKeys) {
  InstallState want;
  want.release = "1";
  want.components["core"] = {"2", {{"a", "b"}}};
  want.crash_upload = true;
  want.seeds_off = {7};
  EXPECT_EQ(parse_install_state(R"({"seeds_off":[7],"old_field":{"x":[1,2,{"y":null}]},"crash_upload":true,
      "components":{"core":{"files":{"a":"b"},"version":"2"}},"release":"1"})"),
            want);
  EXPECT_EQ(parse_install_state(R"(["1",null,{"core":["2",{"a":"b"}]},null,true,false,null,false,null,false,false,[7]])"),
            want);
  InstallState only_release;
  only_release.release = "1";
  EXPECT_EQ(parse_install_state(R"(["1"])"), only_release);
  EXPECT_EQ(parse_install_state(" {\"release\": \"1\", \"profile\": null}\r\n\t "), only_release);
}

TEST(InstallState, EveryProblemGivesTheDefault) {
  const InstallState def;
  for (const char* text :
       {"", "[]", "{}", "null", "5", "not json", R"({"seeds_off":[256]})", R"({"seeds_off":[-1]})",
        R"({"seeds_off":[1.0]})", R"({"release":"1","seeds_off":[1,256]})",
        R"({"release":"1","components":{"core":{"files":{}}}})", R"({"release":"1","release":"1"})",
        R"({"release":"1"} x)", R"({"release":"1"}{})", R"({"release":5})", R"({"move_prompted":null})",
        R"({"release":"1","components":null})", R"({"release":"1","components":{"a":{"version":"1"},"a":{"version":"1"}}})",
        R"(["1",null,{},null,null,false,null,false,null,false,false,[],"extra"])", "{\"release\":\"\xff\"}",
        "\xEF\xBB\xBF{\"release\":\"1\"}"}) {
    EXPECT_EQ(parse_install_state(text), def) << text;
  }
  // Sanity: the same shapes without the fault do load.
  EXPECT_NE(parse_install_state(R"({"release":"1","seeds_off":[1,255]})"), def);
}

}  // namespace orv
