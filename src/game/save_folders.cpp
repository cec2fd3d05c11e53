#include "game/save_folders.h"

#include <system_error>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "game/save_format.h"
#include "platform/env.h"
#include "platform/owned_tree.h"
#include "platform/registry.h"

namespace orv {

std::vector<platform::FolderEntry> entries_of(const fs::path& folder) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) return {};
  Result<std::vector<platform::FolderEntry>, FileError> listed = tree->list();
  if (!listed) return {};
  return std::move(listed.value());
}

fs::path game_saves_root() {
  if (auto appdata = platform::get_env("APPDATA")) return u8path(*appdata) / "Nightreign";
  return fs::path("Nightreign");
}

std::vector<fs::path> saves_dirs() {
  std::vector<fs::path> out;
  const fs::path root = game_saves_root();
  for (const platform::FolderEntry& e : entries_of(root))
    if (e.kind == platform::EntryKind::Folder && parse_steam_id(path_text_lossy(e.name))) out.push_back(root / e.name);
  return out;
}

std::optional<std::uint64_t> parse_active_user_output(std::string_view raw) {
  std::string text = valid_utf8(raw);
  std::size_t end = text.size();
  while (end > 0 && ascii_space(text[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && !ascii_space(text[begin - 1])) --begin;
  std::string_view word(text.data() + begin, end - begin);
  if (word.size() <= 2 || word.substr(0, 2) != "0x") return std::nullopt;
  std::uint64_t v = 0;
  for (char c : word.substr(2)) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    if (v > (UINT64_MAX >> 4)) return std::nullopt;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  if (v == 0 || v > UINT64_MAX - STEAM_ID64_BASE) return std::nullopt;
  return STEAM_ID64_BASE + v;
}

std::optional<std::uint64_t> active_steam_user() {
  auto output = platform::query_active_user_output();
  if (!output) return std::nullopt;
  return parse_active_user_output(*output);
}

std::optional<fs::path> pick_account_dir(const std::vector<fs::path>& dirs, std::optional<std::uint64_t> account) {
  if (account) {
    std::string want = std::to_string(*account);
    for (const auto& d : dirs)
      if (path_text_lossy(d.filename()) == want) return d;
  }
  if (dirs.size() == 1) return dirs.front();
  return std::nullopt;
}

std::optional<fs::path> saves_dir_for_current_account() { return pick_account_dir(saves_dirs(), active_steam_user()); }

std::vector<AccountSaveFolder> account_save_folders(const std::string& mod_save_name) {
  std::vector<AccountSaveFolder> out;
  const fs::path root = game_saves_root();
  for (const platform::FolderEntry& e : entries_of(root)) {
    std::error_code e2;
    if (e.kind != platform::EntryKind::Folder) continue;
    AccountSaveFolder f;
    f.path = root / e.name;
    f.has_vanilla = fs::exists(f.path / VANILLA_SAVE, e2);
    f.has_mod_save = fs::exists(f.path / u8path(mod_save_name), e2);
    if (f.has_vanilla || f.has_mod_save) out.push_back(std::move(f));
  }
  return out;
}

bool is_plain_file_name(std::string_view name) {
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  // Windows drops trailing dots and spaces, so ". ." is ".." there.
  return name.find_first_not_of(". ") != std::string_view::npos;
}

std::string safe_save_name(const fs::path& folder, const std::string& name) {
  // The name comes from a profile the player or a release may have written: it may only
  // name a file in the save folder itself.
  if (!is_plain_file_name(name)) return DEFAULT_MOD_SAVE;
  return is_risky_save_path(folder / u8path(name)) ? DEFAULT_MOD_SAVE : name;
}

std::string profile_save_name(const std::string& name) {
  auto dirs = saves_dirs();
  fs::path folder = dirs.empty() ? game_saves_root() / PLACEHOLDER_ACCOUNT : dirs.front();
  return safe_save_name(folder, name);
}

bool is_mod_save_name(std::string_view name, std::string_view current) {
  return ascii_iequals(name, current) || ascii_iequals(name, DEFAULT_MOD_SAVE) || ascii_iequals(name, OLD_MOD_SAVE);
}

std::vector<fs::path> other_mod_saves(const fs::path& folder, const std::string& current) {
  std::vector<fs::path> out;
  for (const char* name : {DEFAULT_MOD_SAVE, OLD_MOD_SAVE}) {
    if (ascii_iequals(name, current)) continue;
    std::error_code ec;
    fs::path p = folder / name;
    if (fs::exists(p, ec)) out.push_back(p);
  }
  return out;
}

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::vector<std::string> stray_save_files(const fs::path& folder) {
  std::vector<std::string> out;
  for (const platform::FolderEntry& e : entries_of(folder)) {
    if (e.kind != platform::EntryKind::File) continue;
    auto name = path_text_strict(e.name);
    if (!name) continue;
    std::string lower = ascii_lower(*name);
    if (lower.size() < 6 || lower.compare(0, 6, "nr0000") != 0) continue;
    bool skip = false;
    for (const char* tail : {".bak", ".tmp", ".vdf", ".zip", ".tar"})
      if (ends_with(lower, tail)) skip = true;
    for (const char* part : {".pre-orvandel-", ".pre-migrate-", ".broken-", ".startover-"})
      if (lower.find(part) != std::string::npos) skip = true;
    if (!skip) out.push_back(*name);
  }
  return out;
}

bool same_path_text(const fs::path& a, const fs::path& b) { return a.compare(b) == 0; }

}  // namespace orv
