#include "core/embedded.h"

#include <gtest/gtest.h>

namespace orv {

TEST(Embedded, EveryPictureIsAPng) {
  for (const char* name : {"window-icon", "icon-256", "kiln-orvandel", "title-logo"}) {
    auto bytes = embedded::asset(name);
    ASSERT_GT(bytes.size(), 8u) << name;
    EXPECT_EQ(bytes[1], 'P') << name;
    EXPECT_EQ(bytes[2], 'N') << name;
  }
  EXPECT_TRUE(embedded::asset("no-such-picture").empty());
}

}  // namespace orv
