#pragma once
// Pictures compiled into the program from assets/ (see cmake/embed.cmake).
#include <cstddef>
#include <span>
#include <string_view>

namespace orv::embedded {

struct Asset {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

extern const Asset all_assets[];

// The bytes of assets/<name>.png; empty when there is no such asset.
inline std::span<const unsigned char> asset(std::string_view name) {
  for (const Asset* a = all_assets; a->name; ++a)
    if (name == a->name) return {a->data, a->size};
  return {};
}

}  // namespace orv::embedded
