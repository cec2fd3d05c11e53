#include "install/relocate.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>

#include "base/files.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/toml_edit.h"
#include "install/download.h"
#include "install/install_lock.h"
#include "install/path_rewrite.h"
#include "platform/crypto.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/self.h"

namespace orv {

namespace {

constexpr std::uint64_t SPACE_MARGIN = 268435456;  // 256 MiB beyond the install itself
constexpr std::size_t COPY_BUFFER = 1048576;

std::string os_text(const std::error_code& ec) { return platform::os_error_text(ec); }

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
  bool game_running;
  std::optional<fs::path> exe;
  std::function<void()> before_verify;
};

World ask_world(const RelocateHooks& hooks) {
  World w;
  w.game_running = hooks.game_running ? hooks.game_running() : game_running();
  w.exe = hooks.exe_path ? hooks.exe_path() : platform::current_exe_path();
  w.before_verify = hooks.before_verify;
  return w;
}

// Steps 2 and 3: the settings file must parse and the launcher's folder must take a new
// one, or the move could not be recorded at its end.
MaybeError check_launcher_folder(const fs::path& launcher_dir) {
  const fs::path settings = launcher_dir / SETTINGS_FILE_NAME;
  Result<std::string> text = read_file(settings);
  if (MaybeError bad = toml_syntax_error(text ? *text : std::string()))
    return path_text(settings) + " is not valid TOML: " + *bad;
  const fs::path probe = launcher_dir / LAUNCHER_WRITE_PROBE;
  std::error_code ec = platform::create_empty_file(probe);
  if (!ec) ec = platform::remove_file(probe);
  if (ec) return "the launcher's folder " + path_text(launcher_dir) + " is not writable: " + os_text(ec);
  return std::nullopt;
}

InstallState carried_choices(InstallState fresh, const InstallState& current) {
  if (!fresh.close_on_launch) fresh.close_on_launch = current.close_on_launch;
  if (!fresh.crash_upload) fresh.crash_upload = current.crash_upload;
  fresh.crash_include_dump = fresh.crash_include_dump || current.crash_include_dump;
  fresh.move_prompted = fresh.move_prompted || current.move_prompted;
  fresh.skip_save_checks = fresh.skip_save_checks || current.skip_save_checks;
  fresh.me3_keep_own = fresh.me3_keep_own || current.me3_keep_own;
  if (!fresh.save_override) fresh.save_override = current.save_override;
  return fresh;
}

Result<RelocateOutcome> start_fresh(const LauncherConfig& config, const InstallState& state, const fs::path& new_dir,
                                    const World& world) {
  const fs::path& old_dir = config.install_dir;
  const std::vector<std::string> entries = install_entries(old_dir, state, world.exe);
  if (std::optional<std::string> bad = check_relocation_target(old_dir, new_dir, entries)) return err(*bad);
  std::error_code ec;
  fs::create_directories(new_dir, ec);
  if (ec) return err(path_text(new_dir) + ": " + os_text(ec));
  const InstallState carried = carried_choices(load_install_state(new_dir), state);
  if (MaybeError e = save_install_state(carried, new_dir))
    return err(path_text(new_dir) + ": " + state_error_reason(*e, new_dir));
  if (MaybeError e = save_install_location(config.launcher_dir, new_dir)) return err(*e);
  RelocateOutcome out;
  out.new_dir = new_dir;
  out.message = state.components.empty()
                    ? "Install location is now " + path_text(new_dir) + "."
                    : "Install location is now " + path_text(new_dir) + ". The old files are still in " +
                          path_text(old_dir) + ".";
  return out;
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
  Result<std::string> digest = sha256_file(staged);
  return digest && *digest == c.digest;
}

// Step 20: every staged file read back and hashed again. The files are shared out to a few
// threads (hashing, not the disk, is what limits this pass); the first wrong one in the
// plan's order is the one reported. None when all are right.
std::optional<std::size_t> first_wrong_copy(const std::vector<Copied>& copied, const fs::path& staging,
                                            const JobProgressRef& progress) {
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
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

// Steps 17 to 21: everything into the staging folder, checked, then into place. On
// failure nothing of it is left in the new folder (the staging folder goes in step 22).
MaybeError copy_into_place(const MovePlan& plan, const fs::path& staging, const JobProgressRef& progress,
                           const World& world) {
  const fs::path& old_dir = plan.install_dir;
  // A branch the plan could not read would be left behind and then deleted with the old
  // entries; copying starts only when everything could be read.
  if (!plan.unreadable.empty()) {
    const UnreadableBranch& u = plan.unreadable.front();
    return path_text(old_dir / u.path) + ": " + u.why;
  }
  start_progress_phase(progress, "Copying install", "", plan.total_bytes);
  for (const fs::path& folder : plan.folders) {
    std::error_code ec;
    fs::create_directories(staging / folder, ec);
    if (ec) return path_text(staging / folder) + ": " + os_text(ec);
  }
  std::vector<char> buffer(COPY_BUFFER);
  std::vector<Copied> copied;
  copied.reserve(plan.files.size());
  for (const PlannedFile& f : plan.files) {
    set_progress_path(progress, f.path);
    const fs::path from = old_dir / f.path;
    const fs::path to = staging / f.path;
    std::error_code ec;
    std::optional<platform::EntryInfo> info = platform::entry_info(from, ec);
    if (!info) return path_text(from) + ": " + os_text(ec);
    Copied c{&f};
    if (info->kind == platform::EntryKind::Link) {
      // A link is copied as a link: what it points to stays where it is.
      if (std::optional<platform::CopyFailure> bad = platform::copy_link(from, to))
        return path_text(bad->path) + ": " + os_text(bad->error);
      c.link = true;
      c.digest = platform::link_content(from).value_or("");
      add_progress_bytes(progress, f.size);
    } else {
      platform::Sha256 hasher;
      std::optional<platform::CopyFailure> bad =
          platform::copy_file_flushed(from, to, buffer, [&](const char* data, std::size_t n) {
            hasher.update(data, n);
            add_progress_bytes(progress, n);
          });
      if (bad) return path_text(bad->path) + ": " + os_text(bad->error);
      c.digest = to_hex(hasher.finish());
    }
    copied.push_back(std::move(c));
  }

  if (world.before_verify) world.before_verify();
  start_progress_phase(progress, "Verifying copy", "", plan.total_bytes);
  if (std::optional<std::size_t> bad = first_wrong_copy(copied, staging, progress))
    return path_text(copied[*bad].file->path) + " did not copy correctly; nothing was moved.";

  std::vector<fs::path> placed;
  for (const std::string& entry : plan.entries) {
    const fs::path from = staging / u8path(entry);
    const fs::path to = *entry_path(plan.target, entry);
    if (std::error_code ec = platform::rename_no_replace(from, to)) {
      for (const fs::path& p : placed) remove_path(p);
      return path_text(to) + ": " + os_text(ec);
    }
    placed.push_back(to);
  }
  return std::nullopt;
}

// Steps 15 and 16: one rename per entry; a failure moves the earlier ones back.
MaybeError rename_into_place(const MovePlan& plan, const JobProgressRef& progress) {
  start_progress_phase(progress, "Moving install", "", 0);
  std::vector<std::string> moved;
  for (const std::string& entry : plan.entries) {
    start_progress_phase(progress, "Moving install", entry, 0);
    if (std::error_code ec = platform::rename_no_replace(*entry_path(plan.install_dir, entry),
                                                         *entry_path(plan.target, entry))) {
      for (const std::string& back : moved)
        (void)platform::rename_no_replace(*entry_path(plan.target, back), *entry_path(plan.install_dir, back));
      return "Could not move " + entry + ": " + os_text(ec) + " (is the game still running?)";
    }
    moved.push_back(entry);
  }
  return std::nullopt;
}

Result<RelocateOutcome> move_or_copy(const LauncherConfig& config, const InstallState& state, const fs::path& new_dir,
                                     bool force_copy, const JobProgressRef& progress, const World& world) {
  const fs::path& old_dir = config.install_dir;
  start_progress_phase(progress, "Looking at the install", "", 0);
  // One writer per install: nothing else installs into the old folder while it moves.
  Result<InstallLock> lock = lock_install(old_dir);
  if (!lock) return err(lock.error());
  const MovePlan plan = plan_relocation(old_dir, new_dir, state, world.exe);
  if (plan.error) return err(*plan.error);

  const bool copying = !plan.same_volume || force_copy;
  if (!plan.same_volume && plan.free_known) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t need = plan.total_bytes > max - SPACE_MARGIN ? max : plan.total_bytes + SPACE_MARGIN;
    if (plan.free_bytes < need)
      return err("Not enough space on the new drive: " + format_size(need) + " needed, " +
                 format_size(plan.free_bytes) + " free.");
  }

  const bool existed = platform::entry_exists(new_dir);
  {
    std::error_code ec;
    fs::create_directories(new_dir, ec);
    if (ec) return err(path_text(new_dir) + ": " + os_text(ec));
  }
  auto drop_new_folder = [&] {
    if (!existed) (void)platform::remove_empty_folder(new_dir);
  };

  if (copying) {
    const fs::path staging = new_dir / MOVE_STAGING_NAME;
    remove_path(staging);
    MaybeError failed = copy_into_place(plan, staging, progress, world);
    remove_path(staging);
    if (failed) {
      drop_new_folder();
      return err(*failed);
    }
  } else {
    // The lock file is open in .orvandel, and Windows moves no folder with an open file.
    lock->release();
    if (MaybeError failed = rename_into_place(plan, progress)) {
      drop_new_folder();
      return err(*failed);
    }
  }

  // 23: the install's own small text files name the new folder. In rename mode these are
  // the player's only copies, so their old texts are kept for a rollback.
  std::vector<std::pair<fs::path, std::string>> rewritten;
  for (const PlannedFile& f : plan.files) {
    if (!is_rewritable_install_file(f.path, f.size)) continue;
    if (std::optional<std::string> before = rewrite_file(new_dir / f.path, old_dir, new_dir))
      rewritten.emplace_back(f.path, std::move(*before));
  }
  // 24: an install without a state file gets the job's state.
  const bool had_state_folder = platform::entry_exists(new_dir / ".orvandel");
  std::error_code ec;
  if (!fs::is_regular_file(state_path(new_dir), ec)) (void)save_install_state(state, new_dir);

  // 25: the commit point. Before it the old install is the install; after it the new one.
  if (MaybeError e = save_install_location(config.launcher_dir, new_dir)) {
    for (const std::string& entry : plan.entries) {
      if (copying)
        remove_path(*entry_path(new_dir, entry));
      else
        (void)platform::rename_no_replace(*entry_path(new_dir, entry), *entry_path(old_dir, entry));
    }
    if (!copying)
      for (const auto& [relative, text] : rewritten) (void)replace_file_text(old_dir / relative, text);
    if (!had_state_folder) remove_path(new_dir / ".orvandel");
    drop_new_folder();
    return err(*e);
  }

  // 26 to 28: what is left of the old install, and the player's batch files.
  std::vector<std::string> left;
  lock->release();  // before .orvandel, which holds the lock file, is deleted
  if (copying) left = remove_old_entries(plan);
  const bool launcher_is_old = path_key(config.launcher_dir) == path_key(old_dir);
  if (!launcher_is_old) (void)platform::remove_empty_folder(old_dir);
  rewrite_scripts_in(plan, old_dir);
  if (!launcher_is_old) rewrite_scripts_in(plan, config.launcher_dir);

  RelocateOutcome out;
  out.new_dir = new_dir;
  if (!left.empty()) {
    out.warn = true;
    out.message = "Moved to " + path_text(new_dir) + ", but couldn't remove the old " + join_texts(left, ", ") +
                  " (delete it by hand).";
  } else {
    out.message = "Moved Orvandel to " + path_text(new_dir) + ".";
  }
  return out;
}

}  // namespace

void remove_path(const fs::path& path) { (void)platform::remove_tree(path); }

std::vector<std::string> remove_old_entries(const MovePlan& plan) {
  std::vector<std::string> left;
  for (const std::string& entry : plan.entries) {
    const std::optional<fs::path> p = entry_path(plan.install_dir, entry);
    if (!p) continue;
    remove_path(*p);
    if (platform::entry_exists(*p)) left.push_back(entry);
  }
  return left;
}

Result<RelocateOutcome> relocate_install(const LauncherConfig& config, const InstallState& state,
                                         const fs::path& new_dir, bool fresh, bool copy,
                                         const JobProgressRef& progress, const RelocateHooks& hooks) {
  const World world = ask_world(hooks);
  if (world.game_running) return err("Close Nightreign before changing the install location.");
  if (MaybeError bad = check_launcher_folder(config.launcher_dir)) return err(*bad);
  if (fresh) return start_fresh(config, state, new_dir, world);
  return move_or_copy(config, state, new_dir, copy, progress, world);
}

}  // namespace orv
