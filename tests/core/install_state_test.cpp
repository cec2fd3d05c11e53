#include "core/install_state.h"

#include <chrono>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/utf8.h"
#include "core/paths.h"
#include "support/build_paths.h"
#include "support/player_choices.h"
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

// The table the copies of the choices are tested with names every key of the file but what is
// installed, and each of its values moves that key (and only that one) off its default.
TEST(InstallStateFile, TheChoicesTableNamesEveryChoiceTheFileKeeps) {
  const nlohmann::json defaults = nlohmann::json::parse(serialize_install_state(InstallState{}));
  std::set<std::string> choices;
  for (const auto& [key, value] : defaults.items())
    if (key != "release" && key != "profile" && key != "components") choices.insert(key);
  std::set<std::string> named;
  for (const test::Choice& c : test::PLAYER_CHOICES) {
    SCOPED_TRACE(c.name);
    named.insert(c.name);
    for (const auto& how : {c.set, c.set_other}) {
      InstallState s;
      s.choices() = test::choices_with(how);
      const nlohmann::json j = nlohmann::json::parse(serialize_install_state(s));
      for (const auto& [key, value] : j.items()) EXPECT_EQ(value != defaults.at(key), key == c.name) << key;
    }
  }
  EXPECT_EQ(named, choices);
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

// The layout the file has always had: nlohmann's pretty printer over an order-keeping
// object, kept here to hold the writer to the same bytes.
std::string reference_bytes(const InstallState& s) {
  using J = nlohmann::ordered_json;
  auto opt = [](const auto& v) { return v ? J(*v) : J(nullptr); };
  J components = J::object();
  for (const auto& [id, c] : s.components) {
    J files = J::object();
    for (const auto& [path, digest] : c.files) files[path] = digest;
    components[id] = J{{"version", c.version}, {"files", files}};
  }
  J seeds = J::array();
  for (std::uint8_t v : s.seeds_off) seeds.push_back(static_cast<unsigned>(v));
  J j = J::object();
  j["release"] = opt(s.release);
  j["profile"] = opt(s.profile);
  j["components"] = components;
  j["close_on_launch"] = opt(s.close_on_launch);
  j["crash_upload"] = opt(s.crash_upload);
  j["crash_include_dump"] = s.crash_include_dump;
  j["logs_upload"] = opt(s.logs_upload);
  j["move_prompted"] = s.move_prompted;
  j["save_override"] = opt(s.save_override);
  j["skip_save_checks"] = s.skip_save_checks;
  j["me3_keep_own"] = s.me3_keep_own;
  j["seeds_off"] = seeds;
  return j.dump(2, ' ', false, J::error_handler_t::replace);
}

TEST(InstallState, BytesMatchThePrettyPrinterForEveryKindOfText) {
  const std::vector<std::string> odd = {"",
                                        "plain/path.bin",
                                        "tab\there",
                                        "line\nend",
                                        "quote\"and\\back",
                                        "\x01\x1f ctl",
                                        "del\x7f",
                                        "\xc3\xa4 and \xe2\x82\xac",
                                        "\xff alone",
                                        "cut \xc3",
                                        "cut at end \xe2\x82",
                                        "\xc3( bad",
                                        "\xf0\x9f\x98\x80 four",
                                        "\xed\xa0\x80 surrogate",
                                        "\xc0\xaf overlong"};
  std::vector<InstallState> states = {InstallState{}, sample_state()};
  InstallState wide;
  for (std::size_t i = 0; i < odd.size(); ++i) {
    InstalledComponent c{odd[i], {}};
    for (std::size_t k = 0; k < odd.size(); ++k) c.files[odd[k] + std::to_string(k)] = odd[(i + k) % odd.size()];
    wide.components[odd[i] + "#" + std::to_string(i)] = c;
  }
  wide.components["empty"] = {"1", {}};
  wide.release = odd[8];
  wide.profile = odd[5];
  wide.save_override = odd[9];
  wide.seeds_off = {0};
  states.push_back(wide);
  for (std::size_t i = 0; i < states.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(serialize_install_state(states[i]), reference_bytes(states[i]));
  }
}

TEST(InstallState, SavingTheRecordAlreadyOnDiskLeavesTheFile) {
  test::TempDir dir;
  const fs::path install = dir.path() / "inst";
  ASSERT_EQ(save_install_state(sample_state(), install), std::nullopt);
  const auto long_ago = fs::last_write_time(state_path(install)) - std::chrono::hours(48);
  fs::last_write_time(state_path(install), long_ago);
  ASSERT_EQ(save_install_state(sample_state(), install), std::nullopt);
  EXPECT_EQ(fs::last_write_time(state_path(install)), long_ago);
  // Any change is written.
  InstallState changed = sample_state();
  changed.seeds_off = {4};
  ASSERT_EQ(save_install_state(changed, install), std::nullopt);
  EXPECT_NE(fs::last_write_time(state_path(install)), long_ago);
  EXPECT_EQ(load_install_state(install), changed);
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
  MaybeFileError e = save_install_state(InstallState{}, dir.path() / "file");
  ASSERT_TRUE(e.has_value());
  EXPECT_FALSE(e->reason.empty());
}

// A link left as the state folder is never written through: the state goes nowhere else.
TEST(InstallState, AStateFolderThatIsALinkIsRefused) {
  test::TempDir dir;
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "install");
  std::error_code ec;
  fs::create_directory_symlink(dir / "elsewhere", dir / "install" / ".orvandel", ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  MaybeFileError e = save_install_state(InstallState{}, dir / "install");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->path, dir / "install" / ".orvandel") << e->text();
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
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
  EXPECT_EQ(
      parse_install_state(R"(["1",null,{"core":["2",{"a":"b"}]},null,true,false,null,false,null,false,false,[7]])"),
      want);
  InstallState only_release;
  only_release.release = "1";
  EXPECT_EQ(parse_install_state(R"(["1"])"), only_release);
  EXPECT_EQ(parse_install_state(" {\"release\": \"1\", \"profile\": null}\r\n\t "), only_release);
}

TEST(InstallState, EveryProblemGivesTheDefault) {
  const InstallState def;
  for (const char* text : {"",
                           "[]",
                           "{}",
                           "null",
                           "5",
                           "not json",
                           R"({"seeds_off":[256]})",
                           R"({"seeds_off":[-1]})",
                           R"({"seeds_off":[1.0]})",
                           R"({"release":"1","seeds_off":[1,256]})",
                           R"({"release":"1","components":{"core":{"files":{}}}})",
                           R"({"release":"1","release":"1"})",
                           R"({"release":"1"} x)",
                           R"({"release":"1"}{})",
                           R"({"release":5})",
                           R"({"move_prompted":null})",
                           R"({"release":"1","components":null})",
                           R"({"release":"1","components":{"a":{"version":"1"},"a":{"version":"1"}}})",
                           R"(["1",null,{},null,null,false,null,false,null,false,false,[],"extra"])",
                           "{\"release\":\"\xff\"}",
                           "\xEF\xBB\xBF{\"release\":\"1\"}"}) {
    EXPECT_EQ(parse_install_state(text), def) << text;
  }
  // Sanity: the same shapes without the fault do load.
  EXPECT_NE(parse_install_state(R"({"release":"1","seeds_off":[1,255]})"), def);
}

// A release that spells a path otherwise than the record did finds the record's digest
// where the system reads both spellings as one file.
TEST(InstallStateRecordedDigests, LookedUpByTheFileAPathNames) {
  test::TempDir dir;
  const InstalledComponent record{"1", {{"natives/user.cfg.", "d1"}, {"natives/Mod.bin", "d2"}, {"a.bin", "d3"}}};
  const RecordedDigests digests(dir.path(), &record);
  const bool windows = test::windows_build();
  struct Case {
    const char* path;
    const char* windows;    // the digest found on Windows (nullptr: none)
    const char* elsewhere;  // elsewhere
  };
  const Case cases[] = {
      {"a.bin", "d3", "d3"},
      {"./a.bin", "d3", "d3"},
      {"natives/user.cfg.", "d1", "d1"},
      {"natives/user.cfg", "d1", nullptr},
      {"natives\\user.cfg ", "d1", nullptr},
      {"NATIVES/mod.bin", "d2", nullptr},
      {"natives/other.bin", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string* found = digests.find(c.path, install_path_key(dir.path(), c.path));
    const char* want = windows ? c.windows : c.elsewhere;
    if (!want) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, want);
    }
  }
  EXPECT_EQ(RecordedDigests(dir.path(), nullptr).find("a.bin", "a.bin"), nullptr);
}

}  // namespace orv
