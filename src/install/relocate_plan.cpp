#include "install/relocate_plan.h"

#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "base/join.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "platform/file_tree.h"
#include "platform/owned_tree.h"
#include "platform/resolve.h"
#include "platform/volumes.h"

namespace orv {

namespace {

// The running launcher and its self-update leftovers (its name followed by ".old",
// ".download" ...) never count as the install's. An executable without an extension
// (the Linux build's "orvandel") would make "orvandel.me3" look like a leftover, so there
// only the self-update's own names count: ".old..." and ".exe...".
bool passes_exe_filter(const std::string& name, const std::optional<std::string>& exe_lower) {
  if (!exe_lower) return true;
  const std::string lower = unicode_lower(name);
  if (lower == *exe_lower) return false;
  if (u8path(*exe_lower).has_extension()) return lower.rfind(*exe_lower + ".", 0) != 0;
  return lower.rfind(*exe_lower + own::OLD_LAUNCHER_SUFFIX, 0) != 0 && lower.rfind(*exe_lower + ".exe.", 0) != 0;
}

// Download leftovers and the install's lock file: what never moves.
bool is_state_folder(const fs::path& relative) {
  auto it = relative.begin();
  if (it == relative.end() || path_text(*it) != own::STATE_FOLDER) return false;
  ++it;
  if (it == relative.end()) return false;
  const std::string second = path_text(*it);
  if (second == own::INSTALL_LOCK_FILE) return std::next(it) == relative.end();
  return second == own::STAGING_FOLDER || second == own::DOWNLOADS_FOLDER;
}

// The target is the install folder, lies inside one of its entries or holds the install in
// its own entry of that name; or the way to it (the folders the system passes through) goes
// through an entry, which leads nowhere once the entry has moved or gone.
std::optional<std::string> nesting_error(const fs::path& install_dir, const fs::path& target,
                                         const std::vector<std::string>& entries, const std::vector<fs::path>& way) {
  if (same_folder(target, install_dir)) return std::string("That is already the install location.");
  for (const std::string& entry : entries) {
    const std::optional<fs::path> inside_install = entry_path(install_dir, entry);
    const std::optional<fs::path> inside_target = entry_path(target, entry);
    const bool through = inside_install && std::any_of(way.begin(), way.end(), [&](const fs::path& folder) {
                           return lies_within(folder, *inside_install);
                         });
    if (through || (inside_install && lies_within(target, *inside_install)) ||
        (inside_target && lies_within(install_dir, *inside_target)))
      return "The new folder can't be inside the install's " + entry + " folder.";
  }
  return std::nullopt;
}

}  // namespace

fs::path relocation_target(const fs::path& chosen, const fs::path& launcher_dir) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(chosen);
  if (!tree) return chosen;
  Result<std::vector<platform::FolderEntry>, FileError> listed = tree->list();
  if (!listed) return chosen;
  // The staging folder of an interrupted copy into this folder is the move's own, not a
  // sign of the player's files.
  if (std::all_of(listed->begin(), listed->end(),
                  [](const platform::FolderEntry& e) { return e.name == MOVE_STAGING_NAME; }))
    return chosen;
  std::error_code ec;
  if (fs::is_regular_file(chosen / own::STATE_FOLDER / own::INSTALL_STATE_FILE, ec)) return chosen;
  if (same_path(chosen, launcher_dir)) return chosen;
  return chosen / "Orvandel";
}

std::optional<fs::path> entry_path(const fs::path& folder, std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return std::nullopt;
  if (name == own::STATE_FOLDER) return folder / own::STATE_FOLDER;
  return join_inside(folder, name);
}

std::vector<std::string> install_entries(const fs::path& install_dir, const InstallState& state,
                                         const std::optional<fs::path>& exe) {
  std::vector<std::string> names(std::begin(INSTALL_FIXED_ENTRIES), std::end(INSTALL_FIXED_ENTRIES));
  // Each name in the form the system reads it, so that another spelling of one entry
  // ("save-backups.", a short name, "orvandel.exe ") is that entry.
  // Only a name the release can place counts: a recorded path that join_inside refuses (one
  // that climbs out with "..", a rooted one, a drive) names nothing of the install, however
  // its later parts read ("../player-stuff" is no claim on the player's "player-stuff").
  auto add = [&](std::string_view recorded) {
    const std::optional<std::string> below = relative_inside(install_dir, recorded);
    if (!below) return;
    const std::string name = below->substr(0, below->find(static_cast<char>(fs::path::preferred_separator)));
    names.push_back(name);
    // the new defaults beside a kept configuration file
    names.push_back(platform::name_as_read(install_dir, name + ".new"));
  };
  for (const auto& [id, component] : state.components)
    for (const auto& [path, digest] : component.files) add(path);
  if (state.profile) add(*state.profile);

  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& n : names) keyed.emplace_back(unicode_lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::optional<std::string> exe_lower;
  if (exe && exe->has_filename()) exe_lower = unicode_lower(path_text(exe->filename()));

  std::vector<std::string> out;
  std::optional<std::string> previous;
  for (auto& [key, name] : keyed) {
    if (previous && ascii_iequals(*previous, name)) continue;
    previous = name;
    if (!passes_exe_filter(name, exe_lower)) continue;
    // A name that could reach outside the folder (a drive, "..", a stream) is dropped here,
    // so no later step ever renames or removes it.
    std::optional<fs::path> p = entry_path(install_dir, name);
    if (!p || !platform::entry_exists(*p)) continue;
    out.push_back(name);
  }
  return out;
}

std::optional<std::string> check_relocation_target(const fs::path& install_dir, const fs::path& target,
                                                   const std::vector<std::string>& entries) {
  if (!target.is_absolute()) return std::string("Pick a full folder path.");
  // Decided on what the paths resolve to, not on their text alone: ".." and links, and on
  // Windows trailing dots, short names and drive letters mapped onto folders, are other
  // spellings of the same place.
  if (std::optional<std::string> bad = nesting_error(install_dir, target, entries, {})) return bad;
  // Then the target as the system reaches it: ".." after a link is taken from where the
  // link leads, and ".." after a name that does not exist leads nowhere.
  const Result<ChosenPath> chosen = resolve_chosen_path(target);
  if (!chosen) return chosen.error();
  return nesting_error(install_dir, chosen->resolved, entries, chosen->way);
}

void collect_tree(const fs::path& install_dir, const fs::path& relative, std::vector<PlannedFile>& files,
                  std::vector<fs::path>& folders, std::vector<UnreadableBranch>* unreadable) {
  if (is_state_folder(relative)) return;  // download leftovers never move
  const fs::path full = install_dir / relative;
  std::error_code ec;
  std::optional<platform::EntryInfo> info = platform::entry_info(full, ec);
  if (!info) {
    if (unreadable) unreadable->push_back({relative, ec.message()});
    return;
  }
  if (info->kind != platform::EntryKind::Folder) {
    files.push_back({relative, info->size});
    return;
  }
  folders.push_back(relative);
  std::vector<fs::path> children;
  // Listed through the install, walked to from it: a folder swapped for a link meanwhile is
  // refused, never entered.
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open(install_dir);
  Result<std::vector<platform::FolderEntry>, FileError> listed =
      install ? install->list(relative) : Result<std::vector<platform::FolderEntry>, FileError>(install.error());
  if (!listed) {
    if (unreadable) unreadable->push_back({relative, listed.error().reason});
    return;
  }
  for (const platform::FolderEntry& e : *listed) children.push_back(e.name);
  std::sort(children.begin(), children.end(),
            [](const fs::path& a, const fs::path& b) { return a.u8string() < b.u8string(); });
  for (const fs::path& child : children) collect_tree(install_dir, relative / child, files, folders, unreadable);
}

MovePlan plan_relocation(const fs::path& install_dir, const fs::path& target, const InstallState& state,
                         const std::optional<fs::path>& exe) {
  MovePlan plan;
  plan.install_dir = install_dir;
  plan.target = target;
  plan.entries = install_entries(install_dir, state, exe);
  for (const std::string& entry : plan.entries)
    collect_tree(install_dir, u8path(entry), plan.files, plan.folders, &plan.unreadable);
  for (const PlannedFile& f : plan.files) plan.total_bytes += f.size;

  plan.error = check_relocation_target(install_dir, target, plan.entries);
  if (!plan.error) {
    std::vector<std::string> present;
    for (const std::string& entry : plan.entries) {
      const std::optional<fs::path> there = entry_path(target, entry);
      if (there && platform::entry_exists(*there)) present.push_back(entry);
    }
    if (!present.empty()) plan.error = path_text(target) + " already has " + join_texts(present, ", ") + ".";
  }

  const std::optional<std::string> from = volume_of(install_dir);
  const std::optional<std::string> to = volume_of(target);
  plan.same_volume = from && to && *from == *to;

  if (std::optional<fs::path> existing = nearest_existing_ancestor(target)) {
    if (std::optional<std::uint64_t> free = platform::free_space(*existing)) {
      plan.free_known = true;
      plan.free_bytes = *free;
    }
  }
  return plan;
}

std::uint64_t install_size(const fs::path& install_dir, const std::vector<std::string>& entries) {
  std::vector<PlannedFile> files;
  std::vector<fs::path> folders;
  for (const std::string& entry : entries) collect_tree(install_dir, u8path(entry), files, folders);
  std::uint64_t total = 0;
  for (const PlannedFile& f : files) total += f.size;
  return total;
}

std::optional<fs::path> nearest_existing_ancestor(const fs::path& path) {
  std::error_code ec;
  fs::path p = path;
  while (!p.empty()) {
    if (fs::is_directory(p, ec)) return p;
    if (!p.has_relative_path()) return std::nullopt;
    fs::path up = p.parent_path();
    if (up == p) return std::nullopt;
    p = up;
  }
  return std::nullopt;
}

std::optional<std::string> volume_of(const fs::path& path) {
  std::optional<fs::path> folder = nearest_existing_ancestor(path);
  if (!folder) return std::nullopt;
  std::optional<std::string> root = platform::volume_path_name(*folder);
  if (!root) return std::nullopt;
  return unicode_lower(*root);
}

bool same_path(const fs::path& a, const fs::path& b) { return path_key(a) == path_key(b); }

std::uint64_t release_size(const Manifest& manifest) {
  std::uint64_t total = 0;
  for (const Component& c : manifest.components)
    for (const FileEntry& f : c.files) total += f.size;
  return total;
}

RelocatePrompt preview_relocation(const fs::path& install_dir, const fs::path& launcher_dir, const fs::path& chosen,
                                  const InstallState& state, const std::optional<fs::path>& exe,
                                  const std::optional<Manifest>& manifest) {
  RelocatePrompt prompt;
  const fs::path target = relocation_target(chosen, launcher_dir);
  prompt.plan = plan_relocation(install_dir, target, state, exe);
  prompt.target_error = check_relocation_target(prompt.plan.install_dir, prompt.plan.target, prompt.plan.entries);
  if (manifest) {
    prompt.release_known = true;
    prompt.release_bytes = release_size(*manifest);
  }
  return prompt;
}

}  // namespace orv
