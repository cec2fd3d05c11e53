#pragma once
// The mod's per-Nightlord map seeds: the pool read from the release's seed table, the
// Nightlords' names, and the switches file the mod reads when the game starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/config.h"

namespace orv {

namespace fs = std::filesystem;

struct SeedEntry {
  std::optional<std::string> name;
  std::uint32_t pattern = 0;
  std::uint8_t nightlord = 0;
  bool operator==(const SeedEntry&) const = default;
};

fs::path seed_table_path(const fs::path& install_dir);
fs::path seed_switches_path(const fs::path& install_dir);

// Absent when the table is missing, unreadable or malformed, is not switched on for the
// launcher, or holds no usable entry.
std::optional<std::vector<SeedEntry>> read_seed_pool(const fs::path& install_dir);
std::optional<std::vector<SeedEntry>> parse_seed_pool(std::string_view toml_text);

std::string nightlord_name(const SeedEntry& entry);
std::vector<std::uint8_t> nightlords_matching(const std::vector<SeedEntry>& pool, std::string_view query);

std::string seed_switches_text(const std::vector<std::uint8_t>& seeds_off);
// Gives whether the file changed. Nothing is written without a natives folder, or when
// the file already holds the same text.
Result<bool> write_seed_switches(const fs::path& install_dir, const std::vector<std::uint8_t>& seeds_off);
// The same in the window's install with its lock held (core/install_lock.h); refused when
// another launcher holds it or the settings name another install now.
Result<bool> write_seed_switches(const LauncherConfig& config, const std::vector<std::uint8_t>& seeds_off);

}  // namespace orv
