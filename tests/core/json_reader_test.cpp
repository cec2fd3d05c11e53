// The reader's quick pass against the full parser: every document gives the same record
// or the same refusal, to the byte, either way.
#include "core/json_reader.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orv::json_read {
namespace {

struct Inner {
  std::string a;
  std::uint32_t n = 0;
  bool operator==(const Inner&) const = default;
};

struct Rec {
  std::string s;
  std::optional<std::string> o;
  bool b = false;
  std::optional<bool> ob;
  std::uint8_t u8 = 0;
  std::uint64_t u64 = 0;
  std::vector<std::string> list;
  std::map<std::string, std::uint32_t> map;
  std::vector<Inner> inners;
  std::optional<Inner> inner;
  bool operator==(const Rec&) const = default;
};

const RecordFields<Inner> INNER{"Inner",
                                {
                                    {"a", REQUIRED, [](Inner& r) { return string_sink(r.a); }},
                                    {"n", DEFAULTED, [](Inner& r) { return uint_sink(r.n); }},
                                }};

const RecordFields<Rec> REC{
    "Rec",
    {
        {"s", REQUIRED, [](Rec& r) { return string_sink(r.s); }},
        {"o", DEFAULTED, [](Rec& r) { return opt_string_sink(r.o); }},
        {"b", DEFAULTED, [](Rec& r) { return bool_sink(r.b); }},
        {"ob", DEFAULTED, [](Rec& r) { return opt_bool_sink(r.ob); }},
        {"u8", DEFAULTED, [](Rec& r) { return uint_sink(r.u8); }},
        {"u64", DEFAULTED, [](Rec& r) { return uint_sink(r.u64); }},
        {"list", DEFAULTED,
         [](Rec& r) { return list_sink<std::string>(r.list, [](std::string& s) { return string_sink(s); }); }},
        {"map", DEFAULTED,
         [](Rec& r) { return map_sink<std::uint32_t>(r.map, [](std::uint32_t& v) { return uint_sink(v); }); }},
        {"inners", DEFAULTED,
         [](Rec& r) { return list_sink<Inner>(r.inners, [](Inner& i) { return record_sink(i, INNER); }); }},
        {"inner", DEFAULTED, [](Rec& r) { return opt_record_sink(r.inner, INNER); }},
    }};

struct Outcome {
  MaybeError error;
  Rec rec;
};

Outcome read_with(bool quick, const std::string& text) {
  Outcome out;
  auto root = [&out] {
    out.rec = Rec{};
    return record_sink(out.rec, REC);
  };
  out.error = quick ? Reader::read(text, root) : Reader::read_fully(text, root);
  return out;
}

void expect_same(const std::string& text) {
  SCOPED_TRACE(text);
  Outcome quick = read_with(true, text);
  Outcome full = read_with(false, text);
  EXPECT_EQ(quick.error, full.error);
  if (!quick.error && !full.error) {
    EXPECT_TRUE(quick.rec == full.rec);
  }
}

// Values of every kind, well-formed or not, each tried in every place a value can go.
const std::vector<std::string> VALUES = {
    R"("plain")",
    R"("")",
    R"("tab\there")",
    R"("q\"b\\s\/f\bf\fn\nr\r")",
    R"("\u00e4")",
    R"("\ud83d\ude00")",
    R"("\x")",
    "\"ctl\x01\"",
    "\"del\x7f\"",
    "\"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\"",
    "\"\xc2\x80\xdf\xbf\"",
    "\"\xc0\xaf\"",
    "\"\xc1\xbf\"",
    "\"\xe0\x9f\xbf\"",
    "\"\xe0\xa0\x80\"",
    "\"\xed\x9f\xbf\"",
    "\"\xed\xa0\x80\"",
    "\"\xef\xbf\xbf\"",
    "\"\xf0\x8f\xbf\xbf\"",
    "\"\xf0\x90\x80\x80\"",
    "\"\xf4\x8f\xbf\xbf\"",
    "\"\xf4\x90\x80\x80\"",
    "\"\xf5\x80\x80\x80\"",
    "\"\xff\"",
    "\"\xc3\"",
    "\"\xe2\x82\"",
    "\"cut",
    "0",
    "-0",
    "7",
    "255",
    "256",
    "01",
    "-",
    "-01",
    "18446744073709551615",
    "18446744073709551616",
    "-9223372036854775808",
    "-9223372036854775809",
    "1.5",
    "1e3",
    "1E3",
    "1.",
    ".5",
    "true",
    "false",
    "null",
    "tru",
    "nul",
    "truex",
    "[]",
    "[1,2]",
    "[1,]",
    "{}",
    R"({"a":"x"})",
    R"({"a":"x","a":"y"})",
    R"({"a":1})",
    "{,}",
    "[",
    "{",
    "}",
    "]",
    "x",
};

TEST(JsonReader, TheQuickPassAndTheFullParserAgree) {
  const std::vector<std::string> places = {
      R"({"s":@})",
      R"({"s":"x","o":@})",
      R"({"s":"x","b":@})",
      R"({"s":"x","ob":@})",
      R"({"s":"x","u8":@})",
      R"({"s":"x","u64":@})",
      R"({"s":"x","list":[@]})",
      R"({"s":"x","list":["a",@,"b"]})",
      R"({"s":"x","map":{"k":@}})",
      R"({"s":"x","inners":[{"a":@}]})",
      R"({"s":"x","inner":@})",
      R"({"s":"x","unknown":@})",
      R"({"s":"x","unknown":[@,{"deep":[@]}]})",
      R"(@)",
      R"(["x",null,@])",
      R"({@:1,"s":"x"})",
  };
  for (const std::string& place : places) {
    for (const std::string& v : VALUES) {
      std::string text = place;
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, v);
      expect_same(text);
    }
  }
}

TEST(JsonReader, WholeDocumentsAgreeToo) {
  std::string deep = R"({"s":"x","unknown":)";
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  deep += "}";
  const std::vector<std::string> docs = {
      "",
      "   ",
      "\xEF\xBB\xBF{\"s\":\"x\"}",
      " \t\r\n{ \"s\" \t:\r\n\"x\" , \"u64\" : 5 } \n",
      R"({"s":"x"} )",
      R"({"s":"x"} x)",
      R"({"s":"x"}{})",
      R"({"s":"x"},)",
      R"({"s":"x",})",
      R"({"s" "x"})",
      R"({"s":"x" "u64":1})",
      R"({"u64":1})",
      R"({"s":"x","s":"y"})",
      R"(["only s"])",
      R"(["x",null,true,null,3,9,["a"],{"k":1},[{"a":"i","n":2}],["j",3]])",
      R"(["x",null,true,null,3,9,["a"],{"k":1},[],null,"more"])",
      R"({"s":"x","map":{"k":1,"k":2}})",
      R"({"s":"x","inners":[{"n":1}]})",
      R"({"s":"x","inners":[{"a":"y","n":1,"a":"z"}]})",
      R"({"s":"x","inner":["y"]})",
      R"({"s":"x","inner":["y",1,2]})",
      deep,
      std::string(R"({"s":"x")") + '\0' + "}",
      std::string(R"({"s":"a)") + '\0' + R"(b"})",
  };
  for (const std::string& d : docs) expect_same(d);
}

// What the quick pass leaves to the full parser, or must refuse as it does: lone and
// cut-off \u escapes, escaped NULs, escapes that spell a field's name (a duplicate in
// disguise), numbers JSON lacks or that leave 64 bits, and whitespace JSON does not know.
TEST(JsonReader, HostileInputAgreesToo) {
  const std::vector<std::string> values = {
      R"("\u0000")",
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud83d\u0041")",
      R"("\u00C4\u00e4")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\'")",
      R"("\U0041")",
      R"("a" "b")",
      "1e400",
      "-1e400",
      "-0.0",
      "1E+2",
      "1e-2",
      "+1",
      "0x10",
      "00",
      "-",
      "NaN",
      "Infinity",
      "-Infinity",
      "1 2",
      "[1 2]",
      "/**/1",
      "1//",
      "\f1",
      "\v1",
      "\xc2\xa0"
      "1",
      "True",
      "nULL",
      "9223372036854775807",
      "-9223372036854775807",
      "18446744073709551615 ",
      "[[[]]]",
      "{\"a\":}",
      "{\"a\"}",
  };
  const std::vector<std::string> places = {
      R"({"s":@})", R"({"s":"x","u64":@})",     R"({"s":"x","list":[@]})", R"({"s":"x","unknown":@})",
      R"(@)",       R"({"s":"x","map":{@:1}})",
  };
  for (const std::string& place : places) {
    for (const std::string& v : values) {
      std::string text = place;
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, v);
      expect_same(text);
    }
  }
  std::string deepest(100000, '[');
  deepest += std::string(100000, ']');
  const std::vector<std::string> docs = {
      R"({"s":"x","\u0073":"y"})",
      R"({"\u0073":"x"})",
      R"({"s":"x","map":{"k":1,"\u006b":2}})",
      R"({"s":"x","inner":{"a":"y","\u0061":"z"}})",
      std::string(R"({"s":"x","unknown":)") + deepest + "}",
      deepest,
  };
  for (const std::string& d : docs) expect_same(d);
}

// A document cut short anywhere is refused alike (or, cut after its end, read alike).
TEST(JsonReader, EveryCutOfADocumentAgrees) {
  const std::string doc =
      " {\"s\" : \"\xc3\xa4\\n\\\"x\", \"o\":null, \"b\":true, \"ob\":false, \"u8\":255, \"u64\":18446744073709551615,"
      "\"list\":[\"a\",\"\\u00e4\"], \"map\":{\"k\":1,\"l\":2}, \"inners\":[{\"a\":\"i\",\"n\":7},[\"j\",8]],"
      "\"inner\":null, \"unknown\":[1,-2,3.5,{\"d\":[true,null]}]} \n";
  ASSERT_FALSE(read_with(true, doc).error);
  for (std::size_t n = 0; n <= doc.size(); ++n) expect_same(doc.substr(0, n));
}

}  // namespace
}  // namespace orv::json_read
