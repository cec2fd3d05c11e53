#include "install/self_update.h"

#include <thread>

#include "base/join.h"
#include "base/utf8.h"
#include "core/fetch.h"
#include "core/http_client.h"
#include "install/download.h"
#include "install/holder_queries.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"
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
std::error_code rename_with_retry(const SelfUpdateOps& ops, const fs::path& from, const fs::path& to) {
  const auto& waits = platform::IN_USE_WAITS;
  std::error_code ec;
  for (int attempt = 1; attempt <= 5; attempt++) {
    ec = ops.rename(from, to);
    if (!ec) return ec;
    if (!platform::is_in_use_error(ec) || attempt == 5) return ec;
    ops.sleep(waits[attempt - 1]);
  }
  return ec;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

fs::path launcher_download_name(const fs::path& exe) {
  fs::path p = exe;
  p.replace_extension("exe.download");
  return p;
}

std::vector<fs::path> old_exe_names(const fs::path& exe) {
  std::vector<fs::path> out;
  fs::path first = exe;
  first += ".old";
  out.push_back(first);
  for (int n = 2; n <= 9; n++) {
    fs::path p = exe;
    p += ".old-" + std::to_string(n);
    out.push_back(p);
  }
  return out;
}

bool folder_write_test(const fs::path& folder) {
  fs::path probe = folder / (".orvandel-write-test-" + std::to_string(platform::current_pid()));
  // Created new, so that a link left under the probe's name is replaced, not written through.
  const bool created = !platform::create_file_new(probe, "");
  if (created) {
    std::error_code ec;
    fs::remove(probe, ec);
  }
  return created;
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
  ops.rename = [](const fs::path& a, const fs::path& b) { return platform::rename_replace(a, b); };
  ops.remove = [](const fs::path& a) { return platform::remove_file(a); };
  ops.copy = [](const fs::path& a, const fs::path& b) { return platform::copy_file_over(a, b); };
  ops.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  ops.holders = [](const fs::path& file) { return holder_queries().programs_holding(file); };
  return ops;
}

Result<fs::path> update_launcher(const LauncherRelease& release, const std::string& manifest_url,
                                 const JobProgressRef& progress) {
  std::optional<fs::path> exe = platform::current_exe_path();
  if (!exe) return err("Couldn't update the launcher: the running launcher's path is unknown");
  return update_launcher_at(*exe, release, manifest_url, progress, real_self_update_ops());
}

Result<fs::path> update_launcher_at(const fs::path& exe, const LauncherRelease& release,
                                    const std::string& manifest_url, const JobProgressRef& progress,
                                    const SelfUpdateOps& ops) {
  progress->start_phase("Updating launcher", release.version, 0);
  const fs::path download = launcher_download_name(exe);
  const fs::path folder = folder_of(exe);

  std::string url = with_cache_buster(resolve_url(manifest_url, release.url), release.sha256);
  if (MaybeError fail = download_file(url, download, release.sha256, ops.download_limit, progress)) {
    if (folder_write_test(folder)) return err("Couldn't download the launcher update: " + *fail);
    return err(not_writable_text(folder));
  }
  // The download is a new file: without the running launcher's permission bits it could
  // not be started on a system that keeps an executable bit. A failure here shows at
  // the next start, not now, so it is not worth failing the update for.
  (void)platform::copy_permissions(exe, download);

  LauncherReplaceFailure failure;
  bool failed = false;

  // A free old name: a missing one, or one whose earlier launcher can be deleted now.
  std::optional<fs::path> old;
  std::vector<fs::path> names = old_exe_names(exe);
  for (const fs::path& name : names) {
    if (!present(name)) {
      old = name;
      break;
    }
    std::error_code ec = ops.remove(name);
    if (!ec) {
      old = name;
      break;
    }
    failure = {name, ec, std::nullopt};
  }
  if (!old) {
    failed = true;
  } else if (std::error_code ec = rename_with_retry(ops, exe, *old)) {
    failure = {exe, ec, std::nullopt};
    failed = true;
  } else if (std::error_code e = rename_with_retry(ops, download, exe)) {
    failure = {download, e, std::nullopt};
    failed = true;
    // Put the running launcher back: a rename, else a copy; when neither works the
    // player is told where it is.
    if (rename_with_retry(ops, *old, exe)) {
      if (ops.copy(*old, exe)) {
        ops.remove(exe);
        failure.left_as = *old;
      }
    }
  }
  if (!failed) return exe;

  std::error_code ignored;
  fs::remove(download, ignored);
  std::vector<std::string> holders = ops.holders(failure.path);
  bool writable = exe.has_parent_path() ? folder_write_test(folder) : true;
  return err(launcher_replace_error(exe, failure, holders, writable));
}

bool cleanup_old_launchers(const fs::path& exe) {
  bool clean = true;
  for (const fs::path& name : old_exe_names(exe)) {
    if (present(name) && platform::remove_file(name)) clean = false;
  }
  const fs::path download = launcher_download_name(exe);
  if (present(download)) {
    constexpr std::uint64_t ten_minutes = 6000000000ULL;  // 100-ns steps
    std::optional<std::uint64_t> written = platform::file_write_time(download);
    std::uint64_t now = platform::system_time_now();
    // An update may still be writing a younger download.
    if (!written || (*written <= now && now - *written < ten_minutes)) {
      clean = false;
    } else if (platform::remove_file(download)) {
      clean = false;
    }
  }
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
