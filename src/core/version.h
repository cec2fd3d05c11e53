#pragma once
// Ordering of version texts such as "0.5.10", "v1.2" or "1.2.0-beta".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct VersionPiece {
  std::uint64_t number = 0;  // the piece as a decimal number; 0 when it is not one
  std::string text;
  bool operator==(const VersionPiece&) const = default;
};

// Drops every leading lower-case 'v', then splits at '.', '-' and '+', keeping empty pieces.
std::vector<VersionPiece> parse_version(std::string_view version);

// True when `a` is strictly newer than `b`: pieces compare by number, then bytewise by
// text; when all compared pieces are equal, the one with more pieces is newer.
bool is_newer_version(std::string_view a, std::string_view b);

}  // namespace orv
