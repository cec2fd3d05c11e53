#include "game/migration.h"

#include <algorithm>
#include <set>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/debug_form.h"
#include "core/install_lock.h"
#include "game/save_folders.h"
#include "game/save_ops.h"
#include "game/saves.h"

namespace orv {

namespace {

fs::path with_bak(const fs::path& p) {
  fs::path out = p;
  out += own::BACKUP_SUFFIX;
  return out;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::string name_of(const fs::path& p) { return path_text_lossy(p.filename()); }

// Newest first; files whose time cannot be read go last, in their found order.
std::vector<fs::path> newest_first(std::vector<fs::path> paths) {
  struct Item {
    fs::path path;
    std::optional<fs::file_time_type> time;
  };
  std::vector<Item> items;
  for (auto& p : paths) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    items.push_back({p, ec ? std::nullopt : std::optional(t)});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.time && b.time) return *a.time > *b.time;
    return a.time.has_value() && !b.time.has_value();
  });
  std::vector<fs::path> out;
  for (auto& i : items) out.push_back(std::move(i.path));
  return out;
}

// Replaces the mod save M with the other mod save O, all three names in the account
// folder `tree`. M is never removed: every replacement is a verified copy renamed over it,
// and when a later step fails M is put back from its backup, so the folder ends with the
// progress it had.
FolderMigration restore_from_other(const OwnedTree& tree, const fs::path& m, const fs::path& o,
                                   const fs::path& marker) {
  auto backup = backup_copy(tree, m, "pre-migrate");
  if (!backup) return {std::nullopt, backup.error()};
  const fs::path backup_name = backup->filename();
  auto roll_back = [&](const std::string& why) -> FolderMigration {
    if (!copy_verified(tree, backup_name, tree, m)) (void)tree.remove(backup_name);  // M holds the same bytes again
    return {std::nullopt, why};
  };
  if (auto e = copy_verified(tree, o, tree, m)) return {std::nullopt, *e};
  fs::path o_bak = with_bak(o), m_bak = with_bak(m);
  if (present(tree.path(o_bak))) {
    std::optional<fs::path> bak_backup;
    if (present(tree.path(m_bak))) {
      auto b = backup_copy(tree, m_bak, "pre-migrate");
      if (!b) return roll_back(b.error());
      bak_backup = b->filename();
    }
    if (auto e = copy_verified(tree, o_bak, tree, m_bak)) {
      if (bak_backup) (void)tree.remove(*bak_backup);  // M.bak was left as it was
      return roll_back(*e);
    }
  }
  save_ops::create_empty(tree, marker);  // a missing marker only means the check runs again
  return {"restored your progress from " + name_of(o) + "; the other copy is kept as " + name_of(*backup),
          std::nullopt};
}

}  // namespace

std::string save_problem_debug(const SaveProblem& p) {
  return "SaveProblem { path: " + debug_path(p.path) + ", why: " + debug_text(p.why) +
         ", bak_ok: " + (p.bak_ok ? "true" : "false") + " }";
}

FolderMigration migrate_folder(const fs::path& folder, const std::string& mod_save_name) {
  const std::string n = safe_save_name(folder, mod_save_name);
  // The names below are all in the account folder, which every change starts from.
  const fs::path m = u8path(n);
  const fs::path v = VANILLA_SAVE;
  const fs::path k = MIGRATED_MARKER;
  const auto others = newest_first(other_mod_saves(folder, n));
  auto opened = OwnedTree::open(folder);
  if (!opened) return {std::nullopt, opened.error().text()};
  const OwnedTree& tree = *opened;

  if (!present(folder / m)) {
    if (others.empty()) {
      if (!present(folder / v) || ascii_iequals(n, VANILLA_SAVE)) return {};
      if (auto e = copy_verified(tree, v, tree, m)) return {std::nullopt, *e};
      return {"copied your vanilla save to " + n, std::nullopt};
    }
    for (const auto& o : others) {
      fs::path source;
      if (check_save_file(o)) source = o;
      else if (check_save_file(with_bak(o))) source = with_bak(o);
      else continue;
      if (auto e = copy_verified(tree, source.filename(), tree, m)) return {std::nullopt, *e};
      if (source == o && present(with_bak(o)))
        copy_verified(tree, with_bak(o).filename(), tree, with_bak(m));  // optional
      save_ops::create_empty(tree, k);
      return {"moved your progress to " + n + "; " + name_of(source) + " is kept", std::nullopt};
    }
    auto why = check_save_file(others.front());
    return {std::nullopt, name_of(others.front()) + " can't be moved to " + n + ": " + (why ? "" : why.error())};
  }
  if (!ascii_iequals(n, DEFAULT_MOD_SAVE)) return {};
  if (present(folder / k)) return {};
  for (const auto& o : others) {
    if (!check_save_file(o)) continue;
    if (files_equal(tree, o.filename(), m)) {
      save_ops::create_empty(tree, k);
      return {};
    }
    return restore_from_other(tree, m, o.filename(), k);
  }
  return {};
}

SaveMigration migrate_saves(const std::string& mod_save_name, const std::optional<std::string>& save_override) {
  SaveMigration out;
  const auto current = saves_dir_for_current_account();
  for (const auto& folder : saves_dirs()) {
    auto r = migrate_folder(folder, mod_save_name);
    if (r.note) out.notes.push_back(*r.note);
    if (r.error && current && same_path_text(folder, *current)) {
      out.problem = SaveProblem{folder / u8path(safe_save_name(folder, mod_save_name)), *r.error, false};
    }
  }
  if (!current || out.problem) return out;

  const fs::path l =
      save_override ? *current / u8path(*save_override) : *current / u8path(safe_save_name(*current, mod_save_name));
  if (!present(l)) {
    if (save_override) out.problem = SaveProblem{l, "that save file no longer exists", false};
    return out;
  }
  std::optional<std::string> reason;
  if (auto check = check_save_file(l); !check) reason = check.error();
  else reason = path_length_warning(l);
  if (reason) out.problem = SaveProblem{l, *reason, static_cast<bool>(check_save_file(with_bak(l)))};
  return out;
}

Result<SavePicker> list_save_candidates(const std::string& mod_save_name,
                                        const std::optional<std::string>& save_override, bool skip_save_checks) {
  auto folder = saves_dir_for_current_account();
  if (!folder) return err(NO_ACCOUNT_NOTE);
  SavePicker p;
  p.folder = *folder;
  p.mod_save_name = mod_save_name;
  auto names = stray_save_files(*folder);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  p.candidates = std::move(names);
  const std::string want = save_override ? *save_override : mod_save_name;
  for (std::size_t i = 0; i < p.candidates.size(); ++i) {
    if (ascii_iequals(p.candidates[i], want)) {
      p.selected = i;
      p.selected_check = check_save_file(*folder / u8path(p.candidates[i]));
      break;
    }
  }
  p.skip_save_checks = skip_save_checks;
  return p;
}

MaybeError apply_save_choice(InstallState& state, const fs::path& install_dir, const std::optional<std::string>& choice,
                             bool skip_save_checks, const std::string& mod_save_name) {
  if (!choice) return std::nullopt;
  if (ascii_iequals(*choice, mod_save_name)) state.save_override.reset();
  else state.save_override = *choice;
  state.skip_save_checks = skip_save_checks;
  return as_text(save_install_state(state, install_dir));
}

MaybeError apply_save_choice(InstallState& state, const LauncherConfig& config,
                             const std::optional<std::string>& choice, bool skip_save_checks,
                             const std::string& mod_save_name) {
  if (!choice) return std::nullopt;
  Result<SavesLock> held = lock_same_install(config);
  if (!held) return held.error();
  return apply_save_choice(state, held->install_dir(), choice, skip_save_checks, mod_save_name);
}

StatusNote restore_from_backup(const LauncherConfig& config, const fs::path& p) {
  Result<SavesLock> held = lock_named_install(config);
  if (!held) return {held.error(), note_colour::error};
  return restore_from_backup(p);
}

StatusNote restore_from_backup(const fs::path& p) {
  const fs::path q = with_bak(p);
  if (auto check = check_save_file(q); !check)
    return {"the backup won't do either: " + check.error(), note_colour::error};
  auto tree = OwnedTree::open(p.parent_path());
  if (!tree) return {tree.error().text(), note_colour::error};
  auto backup = backup_copy(*tree, p.filename(), "broken");
  if (!backup) return {backup.error(), note_colour::error};
  // The damaged file is replaced by a verified copy renamed over it rather than deleted
  // first, so a failed copy leaves it where it was.
  if (auto e = copy_verified(*tree, q.filename(), *tree, p.filename())) return {*e, note_colour::error};
  return {"Restored " + name_of(p) + " from its backup. The damaged copy is kept as " + name_of(*backup),
          note_colour::success};
}

}  // namespace orv
