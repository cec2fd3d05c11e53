#include "game/seeds.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <toml++/toml.h>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/install_lock.h"
#include "core/own_names.h"
#include "game/save_format.h"
#include "platform/owned_tree.h"

namespace orv {

fs::path seed_table_path(const fs::path& install_dir) {
  return install_dir / own::NATIVES_FOLDER / "debug-nightreign.release.toml";
}

fs::path seed_switches_path(const fs::path& install_dir) {
  return install_dir / own::NATIVES_FOLDER / own::SEED_SWITCHES_FILE;
}

std::optional<std::vector<SeedEntry>> parse_seed_pool(std::string_view text) {
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const toml::table* seed = doc["seed"].as_table();
  if (!seed) return std::nullopt;
  const auto* toggles = seed->get_as<bool>("launcher_toggles");
  if (!toggles || !toggles->get()) return std::nullopt;
  const toml::array* pool = seed->get_as<toml::array>("pool");
  if (!pool) return std::nullopt;
  std::vector<SeedEntry> out;
  std::set<std::uint8_t> seen;
  for (const auto& node : *pool) {
    const toml::table* t = node.as_table();
    if (!t) continue;
    const auto* lord = t->get_as<std::int64_t>("nightlord");
    const auto* pattern = t->get_as<std::int64_t>("pattern");
    if (!lord || !pattern) continue;
    std::int64_t l = lord->get(), p = pattern->get();
    if (l < 0 || l > 9 || p < 0 || p > 4294967295ll) continue;
    if (!seen.insert(static_cast<std::uint8_t>(l)).second) continue;
    SeedEntry e;
    e.nightlord = static_cast<std::uint8_t>(l);
    e.pattern = static_cast<std::uint32_t>(p);
    if (const auto* name = t->get_as<std::string>("name")) {
      std::string trimmed = ascii_trim(name->get());
      if (!trimmed.empty()) e.name = std::move(trimmed);
    }
    out.push_back(std::move(e));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::vector<SeedEntry>> read_seed_pool(const fs::path& install_dir) {
  // The mod's seed table: a few hundred lines.
  constexpr std::uint64_t SEED_TABLE_BOUND = 4 * platform::MIB;
  auto install = platform::OwnedTree::open(install_dir);
  if (!install) return std::nullopt;
  auto text = install->read_file(seed_table_path(install_dir).lexically_relative(install_dir), SEED_TABLE_BOUND);
  if (!text) return std::nullopt;
  return parse_seed_pool(*text);
}

std::string nightlord_name(const SeedEntry& e) {
  if (e.name) return *e.name;
  switch (e.nightlord) {
    case 0: return "Gladius";
    case 1: return "Adel";
    case 2: return "Gnoster";
    case 3: return "Maris";
    case 4: return "Libra";
    case 5: return e.pattern == 216 ? "Heide's Tower" : "Fulghor";
    case 6: return "Caligo";
    case 7: return e.pattern == 280 ? "Lords of Cinder" : "Heolstor";
    case 8: return "Harmonia";
    case 9: return "Straghes";
    default: return "Nightlord " + std::to_string(e.nightlord);
  }
}

std::vector<std::uint8_t> nightlords_matching(const std::vector<SeedEntry>& pool, std::string_view query) {
  std::vector<std::uint8_t> out;
  for (const auto& e : pool)
    if (query.find(ascii_lower(nightlord_name(e))) == std::string_view::npos) out.push_back(e.nightlord);
  return out;
}

std::string seed_switches_text(const std::vector<std::uint8_t>& seeds_off) {
  std::set<std::uint8_t> off;
  for (auto n : seeds_off)
    if (n <= 9) off.insert(n);
  std::string list;
  for (auto n : off) {
    if (!list.empty()) list += ", ";
    list += std::to_string(n);
  }
  return "# Orvandel seeds switched off in the Orvandel launcher (Home > ORVANDEL SEEDS).\n"
         "# Written by the launcher: change them there. Listed Nightlords get the game's own random map\n"
         "# instead of their Orvandel seed. Read when the game starts.\n"
         "[seed]\n"
         "off = [" +
         list + "]\n";
}

Result<bool> write_seed_switches(const LauncherConfig& config, const std::vector<std::uint8_t>& seeds_off) {
  Result<SavesLock> held = lock_same_install(config);
  if (!held) return err(held.error());
  return write_seed_switches(held->install_dir(), seeds_off);
}

Result<bool> write_seed_switches(const fs::path& install_dir, const std::vector<std::uint8_t>& seeds_off) {
  std::string text = seed_switches_text(seeds_off);
  fs::path file = seed_switches_path(install_dir);
  auto failed = [&](const FileError& e) -> Result<bool> {
    return err("couldn't save the seed switches in " + path_text_lossy(file) + ": " + e.reason);
  };
  std::error_code ec;
  if (!fs::is_directory(install_dir / own::NATIVES_FOLDER, ec)) return false;
  auto install = platform::OwnedTree::open(install_dir);
  if (!install) return failed(install.error());
  const fs::path relative = fs::path(own::NATIVES_FOLDER) / file.filename();
  // What is there already is read only when it is as long as the text.
  if (auto current = install->read_file(relative, text.size()); current && *current == text) return false;
  // Walked from the install, so a link at natives is refused; through
  // debug-nightreign.seeds.toml.tmp, created new: a file or link left under that name is
  // replaced, never written through.
  if (auto e = install->write_file(relative, text, own::TEMPORARY_SUFFIX)) return failed(*e);
  return true;
}

}  // namespace orv
