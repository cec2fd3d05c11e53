#pragma once
// Small text helpers the window's decision modules share: byte sizes, the host of an
// address, and the version order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace orv::text_helpers_detail {

inline std::string format_size(std::uint64_t bytes) {
  double b = static_cast<double>(bytes);
  if (bytes < 1000) return fmt::format("{} B", bytes);
  if (bytes < 1'000'000) return fmt::format("{:.0f} KB", b / 1e3);
  if (bytes < 1'000'000'000) return fmt::format("{:.1f} MB", b / 1e6);
  return fmt::format("{:.2f} GB", b / 1e9);
}

inline std::string url_host(std::string_view url) {
  std::string_view rest = url;
  if (auto p = url.find("://"); p != std::string_view::npos) {
    rest = url.substr(p + 3);
    if (auto q = rest.find("://"); q != std::string_view::npos) rest = rest.substr(0, q);
  }
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  return std::string(rest);
}

inline bool is_newer_version(std::string_view a, std::string_view b) {
  auto pieces = [](std::string_view v) {
    while (!v.empty() && v.front() == 'v') v.remove_prefix(1);
    std::vector<std::pair<std::uint64_t, std::string_view>> out;
    size_t start = 0;
    for (size_t i = 0; i <= v.size(); ++i) {
      if (i == v.size() || v[i] == '.' || v[i] == '-' || v[i] == '+') {
        std::string_view p = v.substr(start, i - start);
        std::uint64_t n = 0;
        bool ok = !p.empty();
        for (char c : p) {
          if (c < '0' || c > '9' || n > (UINT64_MAX - (c - '0')) / 10) {
            ok = false;
            break;
          }
          n = n * 10 + (c - '0');
        }
        out.emplace_back(ok ? n : 0, p);
        start = i + 1;
      }
    }
    return out;
  };
  auto pa = pieces(a), pb = pieces(b);
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    if (pa[i].first != pb[i].first) return pa[i].first > pb[i].first;
    if (pa[i].second != pb[i].second) return pa[i].second > pb[i].second;
  }
  return pa.size() > pb.size();
}

}  // namespace orv::text_helpers_detail

namespace orv::ui_text {
using text_helpers_detail::format_size;
using text_helpers_detail::is_newer_version;
using text_helpers_detail::url_host;
}  // namespace orv::ui_text
