#include "core/version.h"

#include <gtest/gtest.h>

namespace orv {

TEST(Version, ParseKeepsEmptyPiecesAndDropsLowerCaseV) {
  using P = std::vector<VersionPiece>;
  EXPECT_EQ(parse_version("1..2"), (P{{1, "1"}, {0, ""}, {2, "2"}}));
  EXPECT_EQ(parse_version(""), (P{{0, ""}}));
  EXPECT_EQ(parse_version("vv1.2-rc+7"), (P{{1, "1"}, {2, "2"}, {0, "rc"}, {7, "7"}}));
  EXPECT_EQ(parse_version("V1"), (P{{0, "V1"}}));
  EXPECT_EQ(parse_version(".1."), (P{{0, ""}, {1, "1"}, {0, ""}}));
  // Overflowing 64 bits, or a sign, reads as 0.
  EXPECT_EQ(parse_version("18446744073709551616")[0].number, 0u);
  EXPECT_EQ(parse_version("18446744073709551615")[0].number, 18446744073709551615ull);
  EXPECT_EQ(parse_version("+1"), (P{{0, ""}, {1, "1"}}));
}

struct NewerCase {
  const char* a;
  const char* b;
  bool newer;
};

class NewerVersion : public ::testing::TestWithParam<NewerCase> {};

TEST_P(NewerVersion, Order) {
  const auto& c = GetParam();
  EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(Cases, NewerVersion,
                         ::testing::Values(NewerCase{"0.5.10", "0.5.9", true}, NewerCase{"0.5.9", "0.5.10", false},
                                           NewerCase{"v1.2", "1.2", false}, NewerCase{"1.2", "v1.2", false},
                                           NewerCase{"1.1", "1.01", true}, NewerCase{"1.01", "1.1", false},
                                           NewerCase{"1.2.0-beta", "1.2.0", true},
                                           NewerCase{"1.2.0", "1.2.0-beta", false}, NewerCase{"1.x", "1.0", true},
                                           NewerCase{"1.0", "1.x", false}, NewerCase{"0.5.10", "0.5.10", false},
                                           NewerCase{"2", "10", false}, NewerCase{"", "", false},
                                           NewerCase{"1.", "1", true}));

}  // namespace orv
