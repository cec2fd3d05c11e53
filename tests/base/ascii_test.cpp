#include "base/ascii.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(AsciiTrim, TakesAsciiWhiteSpaceOffBothEndsOnly) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  for (const Case& c : {
           Case{"empty", "", ""},
           {"only white space", " \t\n\r\v\f", ""},
           {"each of the six at both ends", " \t\n\r\v\fa b\f\v\r\n\t ", "a b"},
           {"white space inside kept", "a \t b", "a \t b"},
           {"a no-break space is no ASCII white space", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
           {"a NUL is kept", std::string("\0x\0", 3), std::string("\0x\0", 3)},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ascii_trim(c.in), c.out);
  }
}

}  // namespace
}  // namespace orv
