#include "core/debug_form.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace orv {

TEST(DebugForm, Records) {
  EXPECT_EQ(debug_text("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u{1}\"");
  EXPECT_EQ(debug(std::optional<std::string>()), "None");
  EXPECT_EQ(debug(std::optional<std::string>("x")), "Some(\"x\")");
  EXPECT_EQ(debug(std::vector<std::string>{"a", "b"}), "[\"a\", \"b\"]");
  EXPECT_EQ(debug(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug(std::uint64_t{12}), "12");
  EXPECT_EQ(debug(true), "true");
  EXPECT_EQ(debug(u8path("C:\\Users\\x")), "\"C:\\\\Users\\\\x\"");
  EXPECT_EQ(debug_record("Sent", {{"reference", debug("R-1")}, {"size", debug(std::uint64_t{2048})}}),
            "Sent { reference: \"R-1\", size: 2048 }");
  EXPECT_EQ(debug_record("StartedOver",
                         {{"backup", debug(u8path("b"))}, {"moved", debug(std::vector<std::string>{"NR0000.orv"})}}),
            "StartedOver { backup: \"b\", moved: [\"NR0000.orv\"] }");
  EXPECT_EQ(debug_case("Unknown", debug("no registry")), "Unknown(\"no registry\")");
  EXPECT_EQ(debug(std::optional<std::optional<std::string>>(std::optional<std::string>())), "Some(None)");
}

}  // namespace orv
