/*
 * Splits version texts into pieces and orders two versions piece by piece; is_newer_version runs
 * parse_version on both of its texts.
 */
#include "core/version.h"

#include <algorithm>
#include <charconv>

namespace orv {

namespace {

std::uint64_t piece_number(std::string_view piece) {
  if (piece.empty()) return 0;
  // A piece with any non-digit, such as "beta", gets 0 and is then ordered by its text alone.
  if (!std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
  if (ec != std::errc() || end != piece.data() + piece.size()) return 0;  // overflow
  return n;
}

}  // namespace

std::vector<VersionPiece> parse_version(std::string_view version) {
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  std::vector<VersionPiece> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= version.size(); ++i) {
    // Each separator ends a piece, so "1..2" yields the pieces "1", "" and "2", and a trailing '-'
    // leaves an empty last piece.
    if (i == version.size() || version[i] == '.' || version[i] == '-' || version[i] == '+') {
      std::string_view piece = version.substr(start, i - start);
      pieces.push_back({piece_number(piece), std::string(piece)});
      start = i + 1;
    }
  }
  return pieces;
}

bool is_newer_version(std::string_view a, std::string_view b) {
  const auto pa = parse_version(a);
  const auto pb = parse_version(b);
  const std::size_t n = std::min(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Numbers decide first, so "0.5.10" is newer than "0.5.9" because 10 > 9. When numbers tie, as
    // "beta" and "alpha" both at 0, the texts decide.
    if (pa[i].number != pb[i].number) return pa[i].number > pb[i].number;
    // std::string compares through char_traits<char>, which orders bytes as unsigned.
    int c = pa[i].text.compare(pb[i].text);
    if (c != 0) return c > 0;
  }
  // All shared pieces tie, so the longer version is newer: "1.2.0" is newer than "1.2".
  return pa.size() > pb.size();
}

}  // namespace orv
