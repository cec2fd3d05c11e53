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

// The bytes of the entry `name` of a table that ends with a null name; empty when it has none.
inline std::span<const unsigned char> find_asset(const Asset* table, std::string_view name) {
  for (const Asset* a = table; a->name; ++a)
    if (name == a->name) return {a->data, a->size};
  return {};
}

// The bytes of assets/<name>.png; empty when there is no such asset.
inline std::span<const unsigned char> asset(std::string_view name) { return find_asset(all_assets, name); }

}  // namespace orv::embedded
