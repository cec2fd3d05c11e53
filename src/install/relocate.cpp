#include "install/relocate.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>

#include "base/files.h"
#include "base/join.h"
#include "base/utf8.h"
#include "core/display_text.h"
#include "core/install_lock.h"
#include "core/locks.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "core/toml_edit.h"
#include "install/download.h"
#include "install/move_record.h"
#include "install/path_rewrite.h"
#include "platform/crypto.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/self.h"

namespace orv {

namespace {

using platform::OwnedTree;

constexpr std::uint64_t SPACE_MARGIN = 268435456;  // 256 MiB beyond the install itself
constexpr auto STATE_FOLDER = own::STATE_FOLDER;

// A folder the move works in, opened as the caller names it; the error in the system's words.
Result<OwnedTree, FileError> open_folder(const fs::path& folder) { return OwnedTree::open(folder); }

// The folder `path` names and the last name in it (a trailing separator dropped), for what
// is done to `path` itself.
std::pair<fs::path, fs::path> parent_and_name(const fs::path& path) {
  const fs::path whole = path.has_filename() ? path : path.parent_path();
  return {whole.parent_path(), whole.filename()};
}

// Removes the folder `path` when it is empty; errors are ignored.
void remove_empty(const fs::path& path) {
  const auto [parent, name] = parent_and_name(path);
  if (name.empty()) return;
  if (Result<OwnedTree, FileError> folder = open_folder(parent)) (void)folder->remove_empty_folder(name);
}

// The new folder, made with its missing parents: the part of the path that exists is the
// folder the player picked, opened as they named it; the names after it are made one by one
// inside it, never through a link. "{folder}: {system's words}" when that fails.
Result<OwnedTree> open_target(const fs::path& new_dir) {
  const Result<ChosenPath> chosen = resolve_chosen_path(new_dir);
  if (!chosen) return err(chosen.error());
  Result<OwnedTree, FileError> picked = open_folder(chosen->existing_as_given);
  if (!picked) return err(path_text(new_dir) + ": " + picked.error().reason);
  if (chosen->rest.empty()) return std::move(*picked);
  Result<OwnedTree, FileError> made = picked->subtree(chosen->rest, true);
  if (!made) return err(path_text(new_dir) + ": " + made.error().reason);
  return std::move(*made);
}

// Whether `relative` is there in `tree` (an entry that cannot be read counts as there).
bool present(const OwnedTree& tree, const fs::path& relative) {
  Result<std::optional<platform::EntryInfo>, FileError> info = tree.entry(relative);
  return !info || info->has_value();
}

void start_progress_phase(const JobProgressRef& p, std::string label, std::string detail, std::uint64_t total) {
  p->start_phase(std::move(label), std::move(detail), total);
}
void add_progress_bytes(const JobProgressRef& p, std::uint64_t count) { p->add_done(count); }
void set_progress_path(const JobProgressRef& p, const fs::path& relative) {
  std::string shown = path_text(relative);
  for (char& c : shown)
    if (c == '\\') c = '/';
  p->set_detail(std::move(shown));
}

struct World {
  bool game_running = false;
  std::optional<fs::path> exe;
  std::function<void()> before_verify;
  std::function<void(std::string_view)> at_step;
  void step(std::string_view what) const {
    if (at_step) at_step(what);
  }
};

World ask_world(const RelocateHooks& hooks) {
  World w;
  w.game_running = hooks.game_running ? hooks.game_running() : game_running();
  w.exe = hooks.exe_path ? hooks.exe_path() : platform::current_exe_path();
  w.before_verify = hooks.before_verify;
  w.at_step = hooks.at_step;
  return w;
}

// Before anything moves: the settings file must parse and the launcher's folder must take a
// new one, or the move could not be recorded at its end.
MaybeError check_launcher_folder(const fs::path& launcher_dir) {
  const fs::path settings = launcher_dir / SETTINGS_FILE_NAME;
  Result<std::string, FileError> text = read_settings_text(launcher_dir);
  // A settings file that is there but cannot be read could not be written anew either.
  if (!text && text.error().code != std::errc::no_such_file_or_directory) return text.error().text();
  if (MaybeError bad = toml_syntax_error(text ? *text : std::string()))
    return path_text(settings) + " is not valid TOML: " + *bad;
  const fs::path probe = launcher_write_probe(launcher_dir, platform::current_pid()).filename();
  Result<OwnedTree, FileError> folder = open_folder(launcher_dir);
  MaybeFileError bad = folder ? folder->write_file(probe, {}) : MaybeFileError(folder.error());
  if (!bad) bad = folder->remove(probe);
  if (bad) return "the launcher's folder " + path_text(launcher_dir) + " is not writable: " + bad->reason;
  return std::nullopt;
}

// The player's choices carried into the state of the folder that starts fresh (`there`, as
// that folder has them) from the install's (`here`): an answer the new folder has none of is
// taken over (close on launch, crash reports, the save override), and a switch that is on in
// either stays on (the minidump, the move offer shown, skipping the save checks, keeping their
// own Mod Engine 3). The answer about debug logs and the switched-off seeds stay as the new
// folder has them: the first is asked again there, and the seeds are those of the release
// installed there.
PlayerChoices carried_choices(PlayerChoices there, const PlayerChoices& here) {
  if (!there.close_on_launch) there.close_on_launch = here.close_on_launch;
  if (!there.crash_upload) there.crash_upload = here.crash_upload;
  there.crash_include_dump = there.crash_include_dump || here.crash_include_dump;
  there.move_prompted = there.move_prompted || here.move_prompted;
  there.skip_save_checks = there.skip_save_checks || here.skip_save_checks;
  there.me3_keep_own = there.me3_keep_own || here.me3_keep_own;
  if (!there.save_override) there.save_override = here.save_override;
  return there;
}

Result<RelocateOutcome> start_fresh(const LauncherConfig& config, const InstallState& state, const fs::path& new_dir) {
  const fs::path& old_dir = config.install_dir;
  if (Result<OwnedTree> made = open_target(new_dir); !made) return err(made.error());
  InstallState carried = load_install_state(new_dir);
  carried.choices() = carried_choices(carried.choices(), state.choices());
  if (MaybeFileError e = save_install_state(carried, new_dir)) return err(path_text(new_dir) + ": " + e->reason);
  if (MaybeError e = save_install_location(config.launcher_dir, new_dir)) return err(*e);
  RelocateOutcome out;
  out.new_dir = new_dir;
  out.message = state.components.empty() ? "Install location is now " + path_text(new_dir) + "."
                                         : "Install location is now " + path_text(new_dir) +
                                               ". The old files are still in " + path_text(old_dir) + ".";
  return out;
}

// Why the plan cannot be carried out: its own error, then the room a copy needs.
MaybeError refusal_of(const MovePlan& plan) {
  if (plan.error) return *plan.error;
  if (!plan.same_volume && plan.free_known) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t need = plan.total_bytes > max - SPACE_MARGIN ? max : plan.total_bytes + SPACE_MARGIN;
    if (plan.free_bytes < need)
      return "Not enough space on the new drive: " + format_size(need) + " needed, " + format_size(plan.free_bytes) +
             " free.";
  }
  return std::nullopt;
}

// The longest name a folder entry may have (bytes of UTF-8 here, never fewer than the
// system's own units).
constexpr std::size_t LONGEST_NAME = 255;

bool copy_name_fits(const fs::path& relative) {
  return path_text(relative.filename()).size() + platform::COPY_SUFFIX.size() <= LONGEST_NAME;
}

// A file copied into staging, with what the verification compares it against.
struct Copied {
  const PlannedFile* file;
  bool link = false;
  std::string digest;  // SHA-256 of a file, or the link's own content
};

bool copy_is_right(const Copied& c, const fs::path& staging) {
  const fs::path staged = staging / c.file->path;
  std::error_code ec;
  std::optional<platform::EntryInfo> info = platform::entry_info(staged, ec);
  if (!info || info->size != c.file->size || (info->kind == platform::EntryKind::Link) != c.link) return false;
  if (c.link) return platform::link_content(staged) == c.digest;
  Result<OwnedTree, FileError> folder = open_folder(staging);
  Result<std::string> digest = folder ? sha256_file(*folder, c.file->path) : err(folder.error().reason);
  return digest && *digest == c.digest;
}

// Every staged file read back and hashed again. The files are shared out to a few
// threads (hashing, not the disk, is what limits this pass); the first wrong one in the
// plan's order is the one reported. None when all are right.
std::optional<std::size_t> first_wrong_copy(const std::vector<Copied>& copied, const fs::path& staging,
                                            const JobProgressRef& progress) {
  const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<char> right(copied.size(), 0);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < copied.size();) {
      set_progress_path(progress, copied[i].file->path);
      right[i] = copy_is_right(copied[i], staging) ? 1 : 0;
      add_progress_bytes(progress, copied[i].file->size);
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < std::min(workers, copied.size()); ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < copied.size(); ++i)
    if (!right[i]) return i;
  return std::nullopt;
}

// A move by copying: everything into the staging folder, checked, then into place. What a
// failure leaves in the new folder is taken out again by undo_move.
MaybeError copy_into_place(const MovePlan& plan, const OwnedTree& from, const OwnedTree& to,
                           const JobProgressRef& progress, const World& world) {
  const fs::path& old_dir = plan.install_dir;
  const fs::path staging_name = MOVE_STAGING_NAME;
  // A branch the plan could not read would be left behind and then deleted with the old
  // entries; copying starts only when everything could be read.
  if (!plan.unreadable.empty()) {
    const UnreadableBranch& u = plan.unreadable.front();
    return path_text(old_dir / u.path) + ": " + u.why;
  }
  start_progress_phase(progress, "Copying install", "", plan.total_bytes);
  for (const fs::path& folder : plan.folders)
    if (MaybeFileError e = to.make_folders(staging_name / folder)) return e->text();
  std::vector<Copied> copied;
  copied.reserve(plan.files.size());
  for (const PlannedFile& f : plan.files) {
    set_progress_path(progress, f.path);
    Result<std::optional<platform::EntryInfo>, FileError> info = from.entry(f.path);
    if (!info) return info.error().text();
    Copied c{&f};
    // (An entry gone since the plan fails the copy below, in the system's words.)
    if (*info && (*info)->kind == platform::EntryKind::Link) {
      // A link is copied as a link: what it points to stays where it is.
      if (MaybeFileError e = to.copy_link_from(from, f.path, staging_name / f.path)) return e->text();
      c.link = true;
      c.digest = platform::link_content(from.path(f.path)).value_or("");
      add_progress_bytes(progress, f.size);
    } else {
      platform::Sha256 hasher;
      // A name too long to carry the copy's temporary suffix is copied under a short name
      // beside it first.
      const fs::path placed = staging_name / f.path;
      const fs::path written = copy_name_fits(f.path) ? placed : placed.parent_path() / own::MOVE_SHORT_COPY_NAME;
      MaybeFileError e =
          to.copy_file_from(from, f.path, written, platform::Replace::No, [&](const char* data, std::size_t n) {
            hasher.update(data, n);
            add_progress_bytes(progress, n);
          });
      if (!e && written != placed) e = to.rename(written, placed);
      if (e) return e->text();
      c.digest = to_hex(hasher.finish());
    }
    copied.push_back(std::move(c));
  }
  world.step("copied");

  if (world.before_verify) world.before_verify();
  start_progress_phase(progress, "Verifying copy", "", plan.total_bytes);
  if (std::optional<std::size_t> bad = first_wrong_copy(copied, to.path(staging_name), progress))
    return path_text(copied[*bad].file->path) + " did not copy correctly; nothing was moved.";
  world.step("verified");

  for (const std::string& entry : plan.entries) {
    if (MaybeFileError e = to.rename(staging_name / u8path(entry), u8path(entry))) return e->text();
    world.step("placed " + entry);
  }
  return std::nullopt;
}

// The names inside a folder, sorted; none when it cannot be listed (`ec` says why).
std::optional<std::vector<fs::path>> sorted_children(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::path> names;
  Result<OwnedTree, FileError> tree = open_folder(folder);
  Result<std::vector<platform::FolderEntry>, FileError> listed =
      tree ? tree->list() : Result<std::vector<platform::FolderEntry>, FileError>(tree.error());
  if (!listed) {
    ec = listed.error().code ? listed.error().code : std::make_error_code(std::errc::io_error);
    return std::nullopt;
  }
  ec.clear();
  for (const platform::FolderEntry& e : *listed) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The install's state folder moves name by name: its lock file, held for the whole move,
// stays behind with the old folder (Windows moves no folder that holds an open file, and
// the lock is no part of the install).
MaybeFileError move_state_folder(const MovePlan& plan, const OwnedTree& from, const OwnedTree& to, const World& world) {
  std::error_code ec;
  const std::optional<std::vector<fs::path>> names = sorted_children(from.path(STATE_FOLDER), ec);
  if (!names) return FileError{from.path(STATE_FOLDER), platform::os_error_text(ec)};
  if (MaybeFileError e = to.make_folders(STATE_FOLDER)) return e;
  const fs::path lock = install_lock_path(plan.install_dir);
  for (const fs::path& name : *names) {
    if (plan.install_dir / STATE_FOLDER / name == lock) continue;
    if (MaybeFileError e = to.rename_from(from, STATE_FOLDER / name, STATE_FOLDER / name)) return e;
    world.step("moved .orvandel/" + path_text(name));
  }
  return std::nullopt;
}

// A move on one volume: one rename per entry (the state folder's names one by one). What a
// failure leaves in the new folder is moved back by undo_move.
MaybeError rename_into_place(const MovePlan& plan, const OwnedTree& from, const OwnedTree& to,
                             const JobProgressRef& progress, const World& world) {
  start_progress_phase(progress, "Moving install", "", 0);
  for (const std::string& entry : plan.entries) {
    start_progress_phase(progress, "Moving install", entry, 0);
    const MaybeFileError e = entry == STATE_FOLDER ? move_state_folder(plan, from, to, world)
                                                   : to.rename_from(from, u8path(entry), u8path(entry));
    if (e) return "Could not move " + entry + ": " + e->reason + " (is the game still running?)";
    world.step("moved " + entry);
  }
  return std::nullopt;
}

// Moves back into the old folder what renames put into the new one. True when every entry
// is in the old folder again.
bool move_back(const MoveRecord& r) {
  Result<OwnedTree, FileError> from = open_folder(r.from);
  if (!from) return false;
  // A new folder that is not there holds nothing to bring back.
  Result<OwnedTree, FileError> to = open_folder(r.to);
  bool all = true;
  for (auto it = r.entries.rbegin(); to && it != r.entries.rend(); ++it) {
    if (*it == STATE_FOLDER) {
      if (!present(*to, STATE_FOLDER)) continue;
      std::error_code ec;
      const std::optional<std::vector<fs::path>> names = sorted_children(to->path(STATE_FOLDER), ec);
      if (!names || from->make_folders(STATE_FOLDER)) {
        all = false;
        continue;
      }
      for (const fs::path& name : *names)
        if (from->rename_from(*to, STATE_FOLDER / name, STATE_FOLDER / name)) all = false;
      if (to->remove_empty_folder(STATE_FOLDER)) all = false;
      continue;
    }
    if (!entry_path(r.to, *it) || !entry_path(r.from, *it) || !present(*to, u8path(*it))) continue;
    if (from->rename_from(*to, u8path(*it), u8path(*it))) all = false;
  }
  // Every entry was in the old folder when the move began: the undo is done only when each
  // is there again (one not found in the new folder may be where the system cannot see it).
  for (const std::string& entry : r.entries)
    if (entry != STATE_FOLDER && (!entry_path(r.from, entry) || !present(*from, u8path(entry)))) all = false;
  return all;
}

// A move that did not reach its commit point, undone: the old folder is the install as it
// was, and the new folder holds nothing of the move's. True when that is so.
bool undo_move(const MoveRecord& r) {
  bool all = true;
  Result<OwnedTree, FileError> to = open_folder(r.to);
  if (r.copy) {
    if (to) {
      (void)to->remove_tree(MOVE_STAGING_NAME);
      for (const std::string& entry : r.entries) {
        const std::optional<fs::path> there = entry_path(r.to, entry);
        // Never what is, or holds, the old install.
        if (!there || lies_within(r.from, *there)) continue;
        (void)to->remove_tree(u8path(entry));
        if (present(*to, u8path(entry))) all = false;
      }
    }
  } else {
    all = move_back(r);
  }
  // A state file that the move wrote for an install that had none, where there was no
  // state folder.
  if (to && std::find(r.entries.begin(), r.entries.end(), STATE_FOLDER) == r.entries.end() && !r.target_had_state)
    (void)to->remove_tree(STATE_FOLDER);
  if (!r.target_existed) remove_empty(r.to);
  return all;
}

void undo_and_forget(const MoveRecord& r, const fs::path& launcher_dir) {
  // Kept when something could not go back, so the next start tries again.
  if (undo_move(r)) remove_move_record(launcher_dir);
}

// After the move the install's own small text files name the new folder.
void rewrite_install_texts(const MoveRecord& r, const std::vector<PlannedFile>& files, RewriteLog& log) {
  Result<OwnedTree, FileError> to = open_folder(r.to);
  if (!to) return;
  for (const PlannedFile& f : files)
    if (is_rewritable_install_file(f.path, f.size)) rewrite_file_once(*to, f.path, r.from, r.to, log);
}

// After the commit point: the texts and the player's batch files name the new folder,
// then the old entries go, the old folder when it is empty, and the record. The names
// that stay in the old folder.
std::vector<std::string> finish_committed(MoveRecord r, InstallLock* lock, const std::vector<PlannedFile>& files,
                                          const fs::path& launcher_dir, const World& world) {
  MovePlan old;
  old.install_dir = r.from;
  old.target = r.to;
  old.entries = r.entries;
  const bool launcher_is_old = same_folder(launcher_dir, r.from);
  // Each text once, over any number of runs: its new text is recorded before it is written.
  if (!r.texts_rewritten) {
    RewriteLog log{r.texts, [&] { return !write_move_record(launcher_dir, r); }};
    rewrite_install_texts(r, files, log);
    rewrite_scripts_in(old, r.from, log);
    if (!launcher_is_old) rewrite_scripts_in(old, launcher_dir, log);
    r.texts_rewritten = true;
    (void)write_move_record(launcher_dir, r);
    world.step("rewritten");
  }
  std::vector<std::string> left = remove_old_entries(old, lock);
  // The state folder made only to hold the lock of an install that had none.
  if (lock && lock->held()) (void)remove_state_folder(r.from, *lock);
  world.step("old entries removed");
  if (!launcher_is_old) remove_empty(r.from);
  remove_move_record(launcher_dir);
  // Renames leave nothing behind that a copy would.
  if (!r.copy) left.clear();
  return left;
}

std::string moved_message(const fs::path& new_dir, const std::vector<std::string>& left, bool& warn) {
  warn = !left.empty();
  if (warn)
    return "Moved to " + path_text(new_dir) + ", but couldn't remove the old " + join_texts(left, ", ") +
           " (delete it by hand).";
  return "Moved Orvandel to " + path_text(new_dir) + ".";
}

Result<RelocateOutcome> move_or_copy(const LauncherConfig& config, const InstallState& state, const MovePlan& plan,
                                     bool copying, InstallLock& lock, const JobProgressRef& progress,
                                     const World& world) {
  const fs::path& old_dir = plan.install_dir;
  const fs::path& new_dir = plan.target;
  MoveRecord record;
  record.from = old_dir;
  record.to = new_dir;
  record.copy = copying;
  record.target_existed = platform::entry_exists(new_dir);
  record.target_had_state = platform::entry_exists(new_dir / STATE_FOLDER);
  record.entries = plan.entries;
  // Before the first change on disk: whatever stops this run, the next one finishes or
  // undoes it.
  Result<OwnedTree, FileError> from = open_folder(old_dir);
  if (!from) return err(from.error().text());
  if (MaybeError e = write_move_record(config.launcher_dir, record)) return err(*e);
  world.step("recorded");
  Result<OwnedTree> to = open_target(new_dir);
  if (!to) {
    undo_and_forget(record, config.launcher_dir);
    return err(to.error());
  }
  MaybeError failed;
  if (copying) {
    (void)to->remove_tree(MOVE_STAGING_NAME);
    failed = copy_into_place(plan, *from, *to, progress, world);
    (void)to->remove_tree(MOVE_STAGING_NAME);
  } else {
    failed = rename_into_place(plan, *from, *to, progress, world);
  }
  if (failed) {
    undo_and_forget(record, config.launcher_dir);
    return err(*failed);
  }

  // An install without a state file gets the job's state.
  std::error_code ec;
  if (!fs::is_regular_file(state_path(new_dir), ec)) (void)save_install_state(state, new_dir);
  world.step("state saved");

  // The commit point. Before it the old install is the install; after it the new one.
  if (MaybeError e = save_install_location(config.launcher_dir, new_dir)) {
    undo_and_forget(record, config.launcher_dir);
    return err(*e);
  }
  world.step("committed");

  // Texts, the old entries, the old folder, the player's batch files.
  const std::vector<std::string> left = finish_committed(record, &lock, plan.files, config.launcher_dir, world);
  RelocateOutcome out;
  out.new_dir = new_dir;
  out.message = moved_message(new_dir, left, out.warn);
  return out;
}

}  // namespace

fs::path launcher_write_probe(const fs::path& launcher_dir, std::uint32_t pid) {
  return launcher_dir / (std::string(LAUNCHER_WRITE_PROBE) + "." + std::to_string(pid));
}

void remove_path(const fs::path& path) {
  const auto [parent, name] = parent_and_name(path);
  if (name.empty()) return;
  if (Result<OwnedTree, FileError> folder = open_folder(parent)) (void)folder->remove_tree(name);
}

std::vector<std::string> remove_old_entries(const MovePlan& plan, InstallLock* lock) {
  std::vector<std::string> left;
  Result<OwnedTree, FileError> install = open_folder(plan.install_dir);
  if (!install) return left;
  auto remove = [&](const std::string& entry) {
    const std::optional<fs::path> p = entry_path(plan.install_dir, entry);
    if (!p || !present(*install, u8path(entry))) return;
    // The last guard: never an entry that is, or holds, the new install.
    if (lies_within(plan.target, *p)) return;
    if (entry == STATE_FOLDER && lock && lock->held()) (void)remove_state_folder(plan.install_dir, *lock);
    else (void)install->remove_tree(u8path(entry));
    if (present(*install, u8path(entry))) left.push_back(entry);
  };
  // The state folder, with the lock file that keeps other writers out, goes last.
  for (const std::string& entry : plan.entries)
    if (entry != STATE_FOLDER) remove(entry);
  if (std::find(plan.entries.begin(), plan.entries.end(), STATE_FOLDER) != plan.entries.end()) remove(STATE_FOLDER);
  return left;
}

Result<std::optional<SettledMove>> settle_interrupted_move(const fs::path& launcher_dir, const RelocateHooks& hooks) {
  std::optional<MoveRecord> record = read_move_record(launcher_dir);
  if (!record) return std::optional<SettledMove>();
  World world;
  world.at_step = hooks.at_step;
  const bool committed = same_folder(resolve_config(launcher_dir, read_settings(launcher_dir)).install_dir, record->to);
  std::optional<InstallLock> lock;
  if (platform::entry_exists(record->from / STATE_FOLDER)) {
    Result<InstallLock> taken = lock_install(record->from);
    if (!taken) return err(taken.error());
    lock = std::move(*taken);
  }
  SettledMove settled;
  settled.to = record->to;
  if (committed) {
    std::vector<PlannedFile> files;
    std::vector<fs::path> folders;
    if (!record->texts_rewritten)
      for (const std::string& entry : record->entries) collect_tree(record->to, u8path(entry), files, folders);
    settled.finished = true;
    settled.left = finish_committed(*record, lock ? &*lock : nullptr, files, launcher_dir, world);
    return std::optional<SettledMove>(std::move(settled));
  }
  if (!undo_move(*record))
    return err("An earlier move of the install to " + path_text(record->to) +
               " could not be undone. Close anything using its files, then try again.");
  remove_move_record(launcher_dir);
  return std::optional<SettledMove>(std::move(settled));
}

std::optional<SettledMove> finish_interrupted_move(const fs::path& launcher_dir) {
  if (!platform::entry_exists(move_record_path(launcher_dir))) return std::nullopt;
  // While another launcher holds the folder, the move is its own, and still running.
  Result<InstallLock> lock = lock_launcher_folder(launcher_dir);
  if (!lock) return std::nullopt;
  Result<std::optional<SettledMove>> settled = settle_interrupted_move(launcher_dir);
  return settled ? *settled : std::nullopt;
}

std::optional<RelocateOutcome> outcome_of_finished_move(const SettledMove& settled, const fs::path& new_dir) {
  if (!settled.finished || !same_folder(settled.to, new_dir)) return std::nullopt;
  RelocateOutcome out;
  out.new_dir = settled.to;
  out.message = moved_message(settled.to, settled.left, out.warn);
  return out;
}

Result<RelocateOutcome> relocate_install(const LauncherConfig& config, const InstallState& given_state,
                                         const fs::path& new_dir, bool fresh, bool copy, const JobProgressRef& progress,
                                         const RelocateHooks& hooks) {
  const World world = ask_world(hooks);
  if (world.game_running) return err("Close Nightreign before changing the install location.");
  if (MaybeError bad = check_launcher_folder(config.launcher_dir)) return err(*bad);
  const fs::path& old_dir = config.install_dir;
  InstallState state = given_state;

  // Every refusal comes before anything is written, locks included.
  if (fresh) {
    const std::vector<std::string> entries = install_entries(old_dir, state, world.exe);
    if (std::optional<std::string> bad = check_relocation_target(old_dir, new_dir, entries)) return err(*bad);
  } else {
    start_progress_phase(progress, "Looking at the install", "", 0);
    if (MaybeError bad = refusal_of(plan_relocation(old_dir, new_dir, state, world.exe))) return err(*bad);
  }

  // One writer from here to the end: no other move or uninstall from this launcher folder
  // (they share its settings file and the record of a move in progress) ...
  Result<InstallLock> folder_lock = lock_launcher_folder(config.launcher_dir);
  if (!folder_lock) return err(folder_lock.error());
  Result<std::optional<SettledMove>> settled = settle_interrupted_move(config.launcher_dir, hooks);
  if (!settled) return err(settled.error());
  if (settled->has_value()) {
    if (std::optional<RelocateOutcome> done = outcome_of_finished_move(**settled, new_dir)) return *done;
    state = load_install_state(old_dir);
  }
  if (MaybeError moved = check_install_location_unchanged(config)) return err(*moved);
  if (fresh) return start_fresh(config, state, new_dir);

  // ... and no other writer of the install: the old one stays locked through every
  // rename, the settings save and the removal of what is left of it.
  Result<InstallLock> lock = lock_install(old_dir);
  if (!lock) return err(lock.error());
  // Planned again now that nothing else changes the install.
  const MovePlan plan = plan_relocation(old_dir, new_dir, state, world.exe);
  if (MaybeError bad = refusal_of(plan)) return err(*bad);
  const bool copying = !plan.same_volume || copy;
  return move_or_copy(config, state, plan, copying, *lock, progress, world);
}

}  // namespace orv
