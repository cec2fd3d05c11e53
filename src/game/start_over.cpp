#include "game/start_over.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/debug_form.h"
#include "core/install_lock.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "game/save_ops.h"
#include "game/saves.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

void remove_quietly(const OwnedTree& tree, const fs::path& p) { (void)tree.remove(p); }

bool holds_file(const OwnedTree& tree, const fs::path& p) {
  auto there = tree.entry(p);
  return there && *there && (*there)->kind == platform::EntryKind::File;
}

// Copies the old mod saves of the account folder `f` into a new dated folder of the
// save-backups folder `b`, which is walked from the install that holds it: a link at
// save-backups or below is refused. Gives the folder, none when there was nothing to copy.
Result<std::optional<fs::path>> back_up_old_saves(const OwnedTree& f, const fs::path& folder, const fs::path& b,
                                                  const std::vector<std::string>& old) {
  if (old.empty()) return std::optional<fs::path>();
  const fs::path d = start_over_backup_dir(b, folder);
  const fs::path relative = b.filename() / d.parent_path().filename() / d.filename();
  auto fail = [&](const FileError& e) {
    return err("making the backup folder " + path_text_lossy(d) + ": " + e.reason);
  };
  auto install = OwnedTree::open_or_create(b.parent_path());
  if (!install) return fail(install.error());
  std::optional<std::string> failed;
  {
    auto made = install->subtree(relative, true);
    if (!made) return fail(made.error());
    for (const auto& name : old) {
      if (auto e = copy_verified(f, name, *made, name)) {
        failed = *e;
        break;
      }
    }
  }
  if (failed) {
    // The folder's tree is closed first: Windows removes no folder something holds open.
    (void)install->remove_tree(relative);
    return err("the backup failed, so nothing was changed: " + *failed);
  }
  return std::optional<fs::path>(d);
}

}  // namespace

std::string started_over_debug(const StartedOver& r) {
  return "StartedOver { backup: " + debug(r.backup) + ", moved: " + debug(r.moved) + " }";
}

fs::path start_over_backup_dir(const fs::path& save_backups, const fs::path& account_folder) {
  const fs::path base = save_backups / account_folder.filename();
  fs::path candidate = base / now_time_stamp();
  std::error_code ec;
  for (int n = 2; fs::exists(candidate, ec); ++n) candidate = base / (now_time_stamp() + "-" + std::to_string(n));
  return candidate;
}

Result<StartedOver> start_over(const fs::path& folder, const fs::path& save_backups) {
  const fs::path v = VANILLA_SAVE;
  if (!is_file(folder / v)) return err(std::string("this account has no vanilla save (") + VANILLA_SAVE + ")");
  if (auto check = check_save_file(folder / v); !check) return err("your vanilla save can't be used: " + check.error());
  // Every name below is in the account folder, which every change starts from.
  auto opened = OwnedTree::open(folder);
  if (!opened) return err("nothing was changed: " + opened.error().text());
  const OwnedTree& f = *opened;

  // The old mod save files, each followed by its backup, in the order they are moved.
  std::vector<std::string> old;
  for (const char* save : {DEFAULT_MOD_SAVE, OLD_MOD_SAVE})
    for (const std::string& name : {std::string(save), std::string(save) + own::BACKUP_SUFFIX})
      if (is_file(folder / name)) old.push_back(name);

  StartedOver result;
  auto backup = back_up_old_saves(f, folder, save_backups, old);
  if (!backup) return err(backup.error());
  result.backup = *backup;

  // The new copy, before it takes the mod save's place.
  const fs::path n = with_suffix(DEFAULT_MOD_SAVE, own::START_OVER_NEW_SUFFIX);
  const fs::path n_tmp = with_suffix(n, VERIFIED_COPY_SUFFIX);
  remove_quietly(f, n);
  if (auto e = copy_verified(f, v, f, n)) {
    remove_quietly(f, n_tmp);
    return err("nothing was changed: " + *e);
  }

  const fs::path marker = MIGRATED_MARKER;
  const bool had_marker = holds_file(f, marker);
  const fs::path mod = DEFAULT_MOD_SAVE;

  std::vector<std::string> renamed;
  bool placed = false;
  std::optional<std::string> failure;
  for (const auto& name : old) {
    if (auto e = save_ops::rename(f, name, with_suffix(name, START_OVER_OLD_SUFFIX))) {
      failure = name + ": " + *e;
      break;
    }
    renamed.push_back(name);
  }
  if (!failure) failure = save_ops::create_empty(f, marker);
  if (!failure) {
    failure = save_ops::rename(f, n, mod);
    placed = !failure;
  }
  if (!failure && !files_equal(f, v, mod)) failure = "the copy doesn't match";

  if (failure) {
    // Only a save this run put in place is removed; the old files come back by name.
    if (placed) remove_quietly(f, mod);
    for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
      save_ops::rename(f, with_suffix(*it, START_OVER_OLD_SUFFIX), *it);
    remove_quietly(f, n);
    if (!had_marker) remove_quietly(f, marker);
    return err("nothing was changed: " + *failure);
  }
  for (const auto& name : old) remove_quietly(f, with_suffix(name, START_OVER_OLD_SUFFIX));
  result.moved = old;
  return result;
}

Result<StartedOver> start_over_in_install(const LauncherConfig& config, const fs::path& account_folder) {
  Result<SavesLock> held = lock_named_install(config);
  if (!held) return err(held.error());
  return start_over(account_folder, held->install_dir() / SAVE_BACKUPS);
}

std::string old_save_note(const std::optional<fs::path>& backup, const std::string& fallback) {
  if (!backup) return fallback;
  return " The old one is in " + path_text_lossy(*backup) + ".";
}

Result<StartOverPrompt> prepare_start_over(bool game_running) {
  if (game_running) return err(GAME_RUNNING_NOTE);
  auto current = saves_dir_for_current_account();
  StartOverPrompt prompt;
  for (const auto& folder : saves_dirs()) {
    const fs::path v = folder / VANILLA_SAVE;
    std::error_code ec;
    if (!fs::exists(v, ec)) continue;
    StartOverCandidate c;
    c.folder = folder;
    c.vanilla_time = fs::last_write_time(v, ec);
    c.logged_in = current && same_path_text(folder, *current);
    prompt.candidates.push_back(std::move(c));
  }
  std::stable_sort(prompt.candidates.begin(), prompt.candidates.end(),
                   [](const auto& a, const auto& b) { return a.folder.compare(b.folder) < 0; });
  if (prompt.candidates.empty())
    return err(std::string("No vanilla save (") + VANILLA_SAVE + ") was found on this PC to start from.");
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < prompt.candidates.size() && !chosen; ++i)
    if (prompt.candidates[i].logged_in) chosen = i;
  if (!chosen) {
    chosen = 0;
    for (std::size_t i = 1; i < prompt.candidates.size(); ++i)
      if (prompt.candidates[i].vanilla_time >= prompt.candidates[*chosen].vanilla_time) chosen = i;
  }
  prompt.chosen = *chosen;
  return prompt;
}

StatusNote back_up_saves(const fs::path& install_dir, const std::string& mod_save_name) {
  const std::string stamp = now_time_stamp();
  const fs::path r = install_dir / SAVE_BACKUPS;
  std::vector<std::string> names;
  for (const std::string& name : {mod_save_name, std::string(DEFAULT_MOD_SAVE), std::string(OLD_MOD_SAVE)}) {
    bool seen = false;
    for (const auto& n : names) seen = seen || ascii_iequals(n, name);
    if (!seen) names.push_back(name);
  }
  std::optional<OwnedTree> install;  // opened, and made when missing, once there is a save to copy
  int count = 0;
  for (const auto& name : names) {
    for (const auto& folder : account_save_folders(name)) {
      if (!folder.has_mod_save) continue;
      if (!install) {
        auto opened = OwnedTree::open_or_create(install_dir);
        if (!opened) return {opened.error().reason, note_colour::error};
        install = std::move(*opened);
      }
      // save-backups and the account's folder in it are walked from the install, never
      // through a link.
      auto dest = install->subtree(fs::path(SAVE_BACKUPS) / folder.path.filename(), true);
      if (!dest) return {dest.error().reason, note_colour::error};
      const fs::path save = folder.path / u8path(name);
      auto account = OwnedTree::open(folder.path);
      if (!account) return {"backing up " + path_text_lossy(save) + ": " + account.error().reason, note_colour::error};
      if (auto e = save_ops::copy_file(*account, u8path(name), *dest, u8path(name + "." + stamp)))
        return {"backing up " + path_text_lossy(save) + ": " + *e, note_colour::error};
      ++count;
    }
  }
  return {"Backed up " + std::to_string(count) + " save(s) to " + path_text_lossy(r), note_colour::success};
}

StatusNote back_up_saves(const LauncherConfig& config, const std::string& mod_save_name) {
  Result<SavesLock> held = lock_named_install(config);
  if (!held) return {held.error(), note_colour::error};
  return back_up_saves(held->install_dir(), mod_save_name);
}

}  // namespace orv
