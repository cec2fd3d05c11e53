#include "core/manifest.h"

#include <gtest/gtest.h>

namespace orv {

namespace {

const std::string SHA(64, 'c');

// The smallest accepted manifest, with `extra` spliced in after the first member.
std::string manifest_with(const std::string& extra) {
  return R"({"format":1)" + extra +
         R"(,"name":"Orvandel","version":"0.0.51","profile":"orvandel.me3","components":[]})";
}

}  // namespace

TEST(Manifest, WorkedExample) {
  const std::string text = R"({
  "format": 1,
  "name": "Orvandel",
  "version": "0.0.51",
  "profile": "orvandel.me3",
  "news": [{"title": "Orvandel 0.0.51", "date": "Oct 23"}],
  "components": [{
    "id": "core", "name": "Orvandel", "version": "0.0.51", "files_url": "files/0.0.51/",
    "files": [{"path": "mod/regulation.bin", "size": 14300000, "sha256": ")" +
                           SHA + R"(", "config": false}]
  }]
})";
  auto m = parse_manifest(text);
  ASSERT_TRUE(m.ok()) << m.error();
  Manifest want;
  want.format = 1;
  want.name = "Orvandel";
  want.version = "0.0.51";
  want.profile = "orvandel.me3";
  want.news = {NewsItem{"Orvandel 0.0.51", "Oct 23", "", std::nullopt}};
  Component core;
  core.id = "core";
  core.name = "Orvandel";
  core.version = "0.0.51";
  core.files_url = "files/0.0.51/";
  core.files = {FileEntry{"mod/regulation.bin", 14300000, SHA, false}};
  want.components = {core};
  EXPECT_EQ(*m, want);
}

TEST(Manifest, EveryFieldInObjectAndArrayForm) {
  const std::string object_form = R"({"launcher":{"version":"0.6.0","url":"orvandel.exe","sha256":"ab"},
    "components":[{"aliases":[{"from":"a.dll","to":"b.dll"}],"files":[{"sha256":"d","size":18446744073709551615,"path":"p","config":true}],
      "archives":[{"url":"core-0.zip","size":5,"sha256":"e"}],"files_url":null,"description":"Main","optional":true,
      "version":"2","name":"Core","id":"core"}],
    "news":[{"title":"T","date":null,"body":"B","url":"https://example.net/n"}],
    "profile":"orvandel.me3","released":"2024-10-23","version":"0.0.51","name":"Orvandel","format":4294967295})";
  const std::string array_form = R"([4294967295,"Orvandel","0.0.51","2024-10-23","orvandel.me3",
    [["T",null,"B","https://example.net/n"]],
    [["core","Core","2",true,"Main",null,[["core-0.zip",5,"e"]],[["p",18446744073709551615,"d",true]],[["a.dll","b.dll"]]]],
    ["0.6.0","orvandel.exe","ab"]])";
  auto a = parse_manifest(object_form);
  auto b = parse_manifest(array_form);
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->format, 4294967295u);
  EXPECT_EQ(a->released, "2024-10-23");
  ASSERT_TRUE(a->launcher.has_value());
  EXPECT_EQ(a->launcher->url, "orvandel.exe");
  const Component& c = a->components.at(0);
  EXPECT_TRUE(c.optional);
  EXPECT_EQ(c.description, "Main");
  EXPECT_FALSE(c.files_url.has_value());
  EXPECT_EQ(c.archives, (std::vector<Archive>{{"core-0.zip", 5, "e"}}));
  EXPECT_EQ(c.files, (std::vector<FileEntry>{{"p", 18446744073709551615ull, "d", true}}));
  EXPECT_EQ(c.aliases, (std::vector<Alias>{{"a.dll", "b.dll"}}));
  EXPECT_EQ(a->news.at(0), (NewsItem{"T", std::nullopt, "B", "https://example.net/n"}));
}

TEST(Manifest, AcceptedShapes) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"only the required keys", manifest_with("")},
      {"a component with neither files_url nor archives",
       R"({"format":1,"name":"n","version":"v","profile":"p","components":[{"id":"x","name":"X","version":"1","files":[]}]})"},
      {"unknown keys at every level, large nested values",
       R"({"format":0,"zzz":{"a":[1,2,{"b":[[[[null]]]],"c":"d"}],"e":1.5e300},"name":"n","version":"v",)"
       R"("profile":"p","news":[{"title":"t","extra":[{"x":{}}]}],)"
       R"("components":[{"id":"i","name":"n","version":"v","files":[{"path":"p","size":1,"sha256":"s","more":true}],)"
       R"("archives":[{"url":"u","size":2,"sha256":"s","old":null}],"aliases":[{"from":"f","to":"t","z":{}}],"q":[]}],)"
       R"("launcher":{"version":"1","url":"u","sha256":"s","k":"v"}})"},
      {"released and launcher as null", manifest_with(R"(,"released":null,"launcher":null)")},
      {"format 2 is read here", R"({"format":2,"name":"n","version":"v","profile":"p","components":[]})"},
      {"an array of seven values", R"([1,"n","v",null,"p",[],[]])"},
      {"surrounding whitespace", " \t\r\n" + manifest_with("") + " \r\n\t "},
      {"a news item as an array of one title", manifest_with(R"(,"news":[["t"]])")},
      {"a duplicate of an unknown key", manifest_with(R"(,"x":1,"x":2)")},
  };
  for (const Case& c : cases) {
    auto m = parse_manifest(c.text);
    EXPECT_TRUE(m.ok()) << c.what << ": " << m.error();
  }
  auto m = parse_manifest(manifest_with(""));
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(m->news.empty());
  EXPECT_FALSE(m->launcher.has_value());
  EXPECT_FALSE(m->released.has_value());
}

// Each component's list of files is made with room for all its entries at once, however
// the text around it is written: strings holding brackets, quotes and the word files,
// unknown keys named files elsewhere, and components written as arrays.
TEST(Manifest, EachListOfFilesIsMadeWithItsRoomAtOnce) {
  auto entry = [](int i) { return R"({"path":"d/\"[f)" + std::to_string(i) + R"(],\\","size":1,"sha256":"s"})"; };
  auto list = [&](int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + entry(i);
    return out + "]";
  };
  const std::string text = R"({"format":1,"files":[1,2,3],"name":"n","version":"v","profile":"p",)"
                           R"("news":[{"title":"files","files":[{"x":1}]}],"components":[)"
                           R"({"id":"a","name":"files","version":"1","x":{"files":[1]},"files" : )" +
                           list(37) + R"(},)" + R"(["b","B","1",false,null,null,[],)" + list(5) + R"(,[]],)" +
                           R"({"files":)" + list(0) + R"(,"id":"c","name":"C","version":"1"},)" +
                           R"({"id":"d","name":"D","version":"1","files":)" + list(300) + R"(}]})";
  auto m = parse_manifest(text);
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_EQ(m->components.size(), 4u);
  EXPECT_EQ(m->components[0].files.size(), 37u);
  EXPECT_EQ(m->components[0].files.capacity(), 37u);
  EXPECT_EQ(m->components[0].files[36].path, "d/\"[f36],\\");
  EXPECT_EQ(m->components[1].files.size(), 5u);
  EXPECT_TRUE(m->components[2].files.empty());
  EXPECT_EQ(m->components[3].files.size(), 300u);
  EXPECT_EQ(m->components[3].files.capacity(), 300u);
}

TEST(Manifest, Refusals) {
  // `at` ends where the reader must place the problem (its last occurrence when `last`).
  struct Case {
    std::string text;
    std::string message;
    std::string at;
    bool last = false;
  };
  const std::string head = R"({"format":1,"name":"n","version":"v","profile":"p",)";
  const std::string comp = head + R"("components":[{"id":"i","name":"n","version":"v",)";
  const Case cases[] = {
      {R"({"format":1,"name":"n","profile":"p","components":[]})", "missing field `version`", "}"},
      {R"({"format":1,"format":1,"name":"n","version":"v","profile":"p","components":[]})", "duplicate field `format`",
       "\"format\"", true},
      {R"([1,"n","v",null,"p"])", "invalid length 6, expected struct Manifest with 8 elements", "]"},
      {R"([1,"n","v",null,"p",[],[],null,1])", "trailing characters", ",1"},
      {manifest_with("") + " x", "trailing characters", "x"},
      {R"({"format":"1","name":"n","version":"v","profile":"p","components":[]})",
       "invalid type: string \"1\", expected u32", "\"1\""},
      {R"({"format":-1,"name":"n","version":"v","profile":"p","components":[]})",
       "invalid value: integer `-1`, expected u32", "-1"},
      {R"({"format":1.0,"name":"n","version":"v","profile":"p","components":[]})",
       "invalid type: floating point `1.0`, expected u32", "1.0"},
      {R"({"format":4294967296,"name":"n","version":"v","profile":"p","components":[]})",
       "invalid value: integer `4294967296`, expected u32", "4294967296"},
      {R"({"format":true})", "invalid type: boolean `true`, expected u32", "true"},
      {manifest_with(R"(,"news":null)"), "invalid type: null, expected a sequence", "null"},
      {manifest_with(R"(,"news":[{"title":"t","body":null}])"), "invalid type: null, expected a string", "null"},
      {manifest_with(R"(,"news":[{"body":"b"}])"), "missing field `title`", "\"b\"}"},
      {manifest_with(R"(,"launcher":{"version":"1","url":"u"})"), "missing field `sha256`", "\"u\"}"},
      {manifest_with(R"(,"launcher":"1")"), "invalid type: string \"1\", expected struct LauncherRelease", "\"1\""},
      {"[]", "invalid length 0, expected struct Manifest with 8 elements", "]"},
      {"\"manifest\"", "invalid type: string \"manifest\", expected struct Manifest", "\"manifest\""},
      {"null", "invalid type: null, expected struct Manifest", "null"},
      {head + R"("components":{}})", "invalid type: map, expected a sequence", "{", true},
      {head + R"("components":[[]]})", "invalid length 0, expected struct Component with 9 elements", "[]"},
      {head + R"("components":[["i","n","v"]]})", "invalid length 7, expected struct Component with 9 elements",
       "\"v\"]"},
      {head + R"("components":[1]})", "invalid type: integer `1`, expected struct Component", "[1"},
      {comp + R"("files":[{"path":"p","size":1}]}]})", "missing field `sha256`", "1}"},
      {comp + R"("optional":1,"files":[]}]})", "invalid type: integer `1`, expected a boolean", "\"optional\":1"},
      {comp + R"("files":[{"path":"p","size":-5,"sha256":"s"}]}]})", "invalid value: integer `-5`, expected u64", "-5"},
      {comp + R"("files":[{"path":"p","size":18446744073709551616,"sha256":"s"}]}]})",
       "invalid type: floating point `18446744073709551616`, expected u64", "18446744073709551616"},
      {head + R"("components":[{"id":"i","id":"i","name":"n","version":"v","files":[]}]})", "duplicate field `id`",
       "\"id\"", true},
      {comp + R"("files":[],"archives":[{"url":"u","size":1,"sha256":"s","size":1}]}]})", "duplicate field `size`",
       "\"size\"", true},
      {comp + R"("files":[],"aliases":[{"from":"a"}]}]})", "missing field `to`", "\"a\"}"},
      {comp + R"("files":[],"aliases":[["a","b","c"]]}]})", "trailing characters", "\"c\""},
      {comp + R"("files":[{"path":"p","size":1,"sha256":"s","config":"yes"}]}]})",
       "invalid type: string \"yes\", expected a boolean", "\"yes\""},
  };
  for (const Case& c : cases) {
    auto m = parse_manifest(c.text);
    ASSERT_FALSE(m.ok()) << c.text;
    const std::size_t at = c.last ? c.text.rfind(c.at) : c.text.find(c.at);
    ASSERT_NE(at, std::string::npos) << c.at;
    EXPECT_EQ(m.error(), c.message + " at line 1 column " + std::to_string(at + c.at.size())) << c.text;
  }
  // Lines count from 1 after every line feed; columns from 1 within the line.
  EXPECT_EQ(parse_manifest(manifest_with("") + "\n\n  {}").error(), "trailing characters at line 3 column 3");
  EXPECT_EQ(parse_manifest("{\n  \"format\": 1,\n  \"name\": 7\n}").error(),
            "invalid type: integer `7`, expected a string at line 3 column 11");
}

TEST(Manifest, NestingIsBounded) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_manifest(manifest_with(R"(,"deep":)" + nested(100))).ok());
  auto m = parse_manifest(manifest_with(R"(,"deep":)" + nested(100000)));
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error(), "recursion limit exceeded at line 1 column " + std::to_string(19 + 128));
}

TEST(Manifest, SyntaxErrorsNameTheirPlace) {
  for (const char* text : {"", "{", "{\"format\":1,}", "{\"format\":01}", "{\"format\":1 \"name\":\"n\"}",
                           "{\"name\":\"\xff\"}", "\xEF\xBB\xBF{}", "{\"format\":1e999}", "[1,\n2,\n", "{'a':1}"}) {
    auto m = parse_manifest(text);
    ASSERT_FALSE(m.ok()) << text;
    EXPECT_NE(m.error().find(" at line "), std::string::npos) << m.error();
    EXPECT_NE(m.error().find(" column "), std::string::npos) << m.error();
    EXPECT_EQ(m.error().find("json.exception"), std::string::npos) << m.error();
  }
  EXPECT_EQ(
      parse_manifest("").error(),
      "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0");
  auto e = parse_manifest("{\n  \"format\": 1,\n  \"name\": x\n}");
  EXPECT_NE(e.error().find("at line 3 column 11"), std::string::npos) << e.error();
}

}  // namespace orv
