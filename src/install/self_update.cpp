#include "install/self_update.h"

#include <thread>

#include "base/ascii.h"
#include "base/join.h"
#include "base/utf8.h"
#include "core/fetch.h"
#include "core/http_client.h"
#include "core/own_names.h"
#include "install/download.h"
#include "install/holder_queries.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/self.h"
#include "platform/thread.h"

namespace orv {

namespace {

fs::path folder_of(const fs::path& exe) { return exe.has_parent_path() ? exe.parent_path() : fs::path("."); }

std::string not_writable_text(const fs::path& folder) {
  return "Couldn't update the launcher: the folder " + path_text(folder) +
         " isn't writable (it may be in Program Files, protected by Controlled Folder Access, or read-only). Move "
         "the launcher folder somewhere like Documents, or download the launcher again.";
}

// A rename retried while the error says another program (often an antivirus) holds the file.
MaybeFileError rename_with_retry(const SelfUpdateOps& ops, const platform::OwnedTree& folder, const fs::path& from,
                                 const fs::path& to) {
  const auto& waits = platform::IN_USE_WAITS;
  MaybeFileError e;
  for (int attempt = 1; attempt <= 5; attempt++) {
    e = ops.rename(folder, from, to);
    if (!e) return e;
    if (!platform::is_in_use_error(e->code) || attempt == 5) return e;
    ops.sleep(waits[attempt - 1]);
  }
  return e;
}

// Whether anything (a link included, never followed) has the name in the folder.
bool has_entry(const platform::OwnedTree& folder, const fs::path& name) {
  const Result<std::optional<platform::EntryInfo>, FileError> info = folder.entry(name);
  return info && info->has_value();
}

// The name of one of the launcher's files in its folder.
fs::path name_of(const fs::path& file) { return file.filename(); }

}  // namespace

fs::path launcher_download_name(const fs::path& exe) {
  fs::path p = exe;
  p.replace_extension(own::LAUNCHER_DOWNLOAD_EXTENSION);
  return p;
}

fs::path launcher_download_record(const fs::path& exe) {
  fs::path p = launcher_download_name(exe);
  p += own::LAUNCHER_DOWNLOAD_DIGEST_SUFFIX;
  return p;
}

fs::path launcher_exe_for(const fs::path& running) {
  return running.parent_path() / u8path(launcher_file_name(path_text(running.filename())));
}

std::vector<fs::path> old_exe_names(const fs::path& exe) {
  std::vector<fs::path> out;
  fs::path first = exe;
  first += own::OLD_LAUNCHER_SUFFIX;
  out.push_back(first);
  for (int n = 2; n <= 9; n++) {
    fs::path p = exe;
    p += std::string(own::OLD_LAUNCHER_SUFFIX) + "-" + std::to_string(n);
    out.push_back(p);
  }
  return out;
}

bool folder_write_test(const fs::path& folder) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) return false;
  const fs::path probe = own::SELF_UPDATE_WRITE_PROBE + std::to_string(platform::current_pid());
  // What holds the probe's name (a leftover, a link) goes as a name, and the probe is then
  // created new, so nothing is ever written through a link left there.
  (void)tree->remove(probe);
  // Never committed: the probe is removed again as it goes out of scope.
  return bool(tree->create_new(probe));
}

std::string launcher_replace_error(const fs::path& exe, const LauncherReplaceFailure& failure,
                                   const std::vector<std::string>& holders, bool folder_writable) {
  std::string text;
  const std::string path = path_text(failure.path);
  const std::string error = platform::os_error_text(failure.error);
  if (!holders.empty()) {
    text = "Couldn't replace the launcher: " + path + " is in use by " + join_texts(holders, " and ") +
           ". Close it, then press Update launcher again.";
  } else if (folder_writable && platform::is_in_use_error(failure.error)) {
    text = "Couldn't replace the launcher: " + path +
           " is in use by another program, maybe your antivirus checking it (" + error +
           "). Wait a minute and press Update launcher again, or download the launcher again.";
  } else if (folder_writable) {
    text = "Couldn't replace the launcher (" + path + "): " + error + ". Download the launcher again.";
  } else {
    text = not_writable_text(folder_of(exe));
  }
  if (failure.left_as) {
    text += " Your launcher was left as " + path_text(*failure.left_as) + ": rename it back to " +
            path_text(exe.filename()) + " if that file is missing.";
  } else {
    text += " Your current launcher still works.";
  }
  return text;
}

SelfUpdateOps real_self_update_ops() {
  SelfUpdateOps ops;
  ops.rename = [](const platform::OwnedTree& t, const fs::path& a, const fs::path& b) {
    return t.rename(a, b, platform::Replace::Yes, platform::InUse::Fail);
  };
  ops.remove = [](const platform::OwnedTree& t, const fs::path& a) { return t.remove(a); };
  ops.copy = [](const platform::OwnedTree& t, const fs::path& a, const fs::path& b) {
    return t.copy_file_from(t, a, b, platform::Replace::Yes);
  };
  ops.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  ops.holders = [](const fs::path& file) { return holder_queries().programs_holding(file); };
  ops.replace_in_place = platform::running_exe_can_be_replaced();
  return ops;
}

Result<fs::path> update_launcher(const LauncherRelease& release, const std::string& manifest_url,
                                 const JobProgressRef& progress) {
  std::optional<fs::path> exe = platform::current_exe_path();
  if (!exe) return err("Couldn't update the launcher: the running launcher's path is unknown");
  return update_launcher_at(*exe, release, manifest_url, progress, real_self_update_ops());
}

Result<fs::path> update_launcher_at(const fs::path& running, const LauncherRelease& release,
                                    const std::string& manifest_url, const JobProgressRef& progress,
                                    const SelfUpdateOps& ops) {
  progress->start_phase("Updating launcher", release.version, 0);
  // The launcher's own name, whichever of its names this copy runs under.
  const fs::path exe = launcher_exe_for(running);
  const fs::path download = launcher_download_name(exe);
  const fs::path folder = folder_of(exe);
  // The launcher's folder, in which every name below is made, renamed and removed.
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder);
  if (!tree) {
    if (folder_write_test(folder)) return err("Couldn't download the launcher update: " + tree.error().text());
    return err(not_writable_text(folder));
  }
  const fs::path exe_name = name_of(exe);
  const fs::path download_name = name_of(download);
  const fs::path record_name = name_of(launcher_download_record(exe));

  std::string url = with_cache_buster(resolve_url(manifest_url, release.url), release.sha256);
  if (MaybeError fail = download_file(url, download, release.sha256, BodySize::at_most(ops.download_limit), progress)) {
    if (folder_write_test(folder)) return err("Couldn't download the launcher update: " + *fail);
    return err(not_writable_text(folder));
  }
  // The download is a new file: without the running launcher's permission bits it could
  // not be started on a system that keeps an executable bit. A failure here shows at
  // the next start, not now, so it is not worth failing the update for.
  (void)tree->copy_permissions_from(*tree, name_of(running), download_name);

  LauncherReplaceFailure failure;
  bool failed = false;
  auto fail_at = [&](const fs::path& path, const FileError& e) { failure = {path, e.code, std::nullopt}; };

  if (ops.replace_in_place) {
    // One rename: whenever the process ends, the name holds the old launcher or the new one.
    if (MaybeFileError moved = rename_with_retry(ops, *tree, download_name, exe_name)) {
      fail_at(download, *moved);
      failed = true;
    }
  } else if (MaybeFileError e = tree->write_file(record_name, ascii_lower(release.sha256))) {
    // Without the record a stop between the two renames could not be finished by the next start.
    fail_at(launcher_download_record(exe), *e);
    failed = true;
  } else {
    // A free old name: a missing one, or one whose earlier launcher can be deleted now.
    std::optional<fs::path> old;
    for (const fs::path& name : old_exe_names(exe)) {
      if (!has_entry(*tree, name_of(name))) {
        old = name;
        break;
      }
      MaybeFileError removed = ops.remove(*tree, name_of(name));
      if (!removed) {
        old = name;
        break;
      }
      fail_at(name, *removed);
    }
    // Nothing under the name (a copy moved aside by an update stopped half-way) has nothing to move.
    const bool exe_there = has_entry(*tree, exe_name);
    if (!old) {
      failed = true;
    } else if (MaybeFileError e =
                   exe_there ? rename_with_retry(ops, *tree, exe_name, name_of(*old)) : MaybeFileError()) {
      fail_at(exe, *e);
      failed = true;
    } else if (MaybeFileError moved = rename_with_retry(ops, *tree, download_name, exe_name)) {
      fail_at(download, *moved);
      failed = true;
      // Put the running launcher back: a rename, else a copy; when neither works the
      // player is told where it is.
      if (exe_there && rename_with_retry(ops, *tree, name_of(*old), exe_name)) {
        if (ops.copy(*tree, name_of(*old), exe_name)) {
          ops.remove(*tree, exe_name);
          failure.left_as = *old;
        }
      }
    }
    (void)tree->remove(record_name);
  }
  if (!failed) return exe;

  (void)tree->remove(download_name);
  std::vector<std::string> holders = ops.holders(failure.path);
  bool writable = exe.has_parent_path() ? folder_write_test(folder) : true;
  return err(launcher_replace_error(exe, failure, holders, writable));
}

bool finish_launcher_update(const fs::path& running) {
  const fs::path exe = launcher_exe_for(running);
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder_of(exe));
  if (!tree) return false;
  const fs::path exe_name = name_of(exe);
  const fs::path download = launcher_download_name(exe);
  const fs::path record_name = name_of(launcher_download_record(exe));
  if (has_entry(*tree, exe_name) || !has_entry(*tree, record_name)) return false;
  // The record holds 64 hex digits; anything longer is not one of ours.
  const Result<std::string, FileError> recorded = tree->read_file(record_name, 64);
  if (!recorded) return false;
  // Only the download the update verified takes the name: it is hashed again.
  const Result<std::string> digest = sha256_file(*tree, name_of(download));
  if (!digest || *digest != *recorded) return false;
  if (rename_with_retry(real_self_update_ops(), *tree, name_of(download), exe_name)) return false;
  (void)tree->remove(record_name);
  return true;
}

bool cleanup_old_launchers(const fs::path& running) {
  const fs::path exe = launcher_exe_for(running);
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(folder_of(exe));
  if (!tree) return false;
  // While nothing has the launcher's name (an update stopped half-way, not finished yet), the
  // old copy or the download may be the only launcher left: nothing goes.
  if (!has_entry(*tree, name_of(exe))) return false;
  bool clean = true;
  for (const fs::path& name : old_exe_names(exe)) {
    if (has_entry(*tree, name_of(name)) && tree->remove(name_of(name))) clean = false;
  }
  const fs::path download = launcher_download_name(exe);
  const fs::path record = name_of(launcher_download_record(exe));
  if (has_entry(*tree, name_of(download))) {
    constexpr std::uint64_t ten_minutes = 6000000000ULL;  // 100-ns steps
    std::optional<std::uint64_t> written = platform::file_write_time(download);
    std::uint64_t now = platform::system_time_now();
    // An update may still be writing a younger download.
    if (!written || (*written <= now && now - *written < ten_minutes)) {
      clean = false;
    } else if (tree->remove(name_of(download))) {
      clean = false;
    }
  }
  if (clean && has_entry(*tree, record) && tree->remove(record)) clean = false;
  return clean;
}

void cleanup_old_exe_thread(const fs::path& exe, std::vector<std::chrono::milliseconds> waits) {
  for (std::chrono::milliseconds wait : waits) {
    std::this_thread::sleep_for(wait);
    if (cleanup_old_launchers(exe)) return;
  }
}

void start_cleanup_old_exe_thread(const fs::path& exe) {
  platform::start_thread([exe] { cleanup_old_exe_thread(exe); }).detach();
}

}  // namespace orv
