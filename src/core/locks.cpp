// Other launcher copies, the programs holding install files, and closing programs.
#include "core/locks.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/own_names.h"
#include "platform/file_holders.h"
#include "platform/fs_ops.h"
#include "platform/self.h"

namespace orv {

namespace {

bool named(std::string_view name, std::initializer_list<std::string_view> names) {
  std::string l = ascii_lower(name);
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return l == n; });
}

std::string process_text(std::string_view name, std::uint32_t pid) {
  return std::string(name) + " (process " + std::to_string(pid) + ")";
}

}  // namespace

std::vector<ProcessInfo> other_launcher_processes() {
  std::vector<ProcessInfo> out;
  auto self = platform::current_exe_path();
  if (!self) return out;
  std::string folder = ascii_lower(path_text_lossy(self->parent_path()));
  std::string file = ascii_lower(path_text_lossy(self->filename()));
  if (folder.empty() || file.empty()) return out;
  auto me = platform::current_pid();
  for (auto& p : list_processes()) {
    if (p.pid == me || !p.path) continue;
    if (ascii_lower(path_text_lossy(p.path->parent_path())) != folder) continue;
    std::string name = ascii_lower(path_text_lossy(p.path->filename()));
    if (name == file || name.starts_with(file + own::OLD_LAUNCHER_SUFFIX)) out.push_back(p);
  }
  return out;
}

std::vector<Locker> restart_manager_lockers(const std::vector<fs::path>& files) {
  std::vector<Locker> out;
  for (auto& h : platform::programs_holding(files)) out.push_back({std::move(h.name), h.pid});
  return out;
}

FilesInUse who_has_files_open(const fs::path& install_dir) {
  auto self = platform::current_exe_path();
  std::string self_text = self ? ascii_lower(path_text_lossy(*self)) : std::string();
  std::vector<fs::path> candidates;
  std::vector<fs::path> stack{install_dir};
  while (!stack.empty()) {
    fs::path folder = std::move(stack.back());
    stack.pop_back();
    // The listing tells links and folders apart by itself: no call per entry. Names are compared
    // in their lossy form: a Windows name with a lone surrogate has no exact UTF-8 text.
    auto entries = platform::list_folder(folder);
    if (!entries) continue;  // a folder that cannot be listed is skipped
    for (const platform::FolderEntry& e : *entries) {
      if (e.kind == platform::EntryKind::Link) continue;
      std::string name = ascii_lower(path_text_lossy(e.name));
      if (e.kind == platform::EntryKind::Folder) {
        if (name != own::STATE_FOLDER && name != own::SAVE_BACKUPS_FOLDER) stack.push_back(folder / e.name);
      } else if (name.ends_with(".dll") || name.ends_with(".exe")) {
        fs::path p = folder / e.name;
        if (ascii_lower(path_text_lossy(p)) != self_text) candidates.push_back(std::move(p));
      }
    }
  }
  auto lockers = restart_manager_lockers(candidates);
  auto processes = list_processes();
  auto me = platform::current_pid();
  bool game_runs = std::any_of(processes.begin(), processes.end(),
                               [&](const ProcessInfo& p) { return p.pid != me && named(p.name, {"nightreign.exe"}); });
  auto locks = [&](std::uint32_t pid) {
    return std::any_of(lockers.begin(), lockers.end(), [&](const Locker& l) { return l.pid == pid; });
  };
  FilesInUse out;
  for (auto& p : processes) {
    if (p.pid == me) continue;
    bool game = named(p.name, {"nightreign.exe"});
    bool me3 = named(p.name, {"me3.exe", "me3-launcher.exe", "me3_launcher.exe"});
    if (game || (me3 && (game_runs || locks(p.pid)))) out.processes.push_back(p);
  }
  for (auto& l : lockers) {
    if (l.pid == me) continue;
    bool listed =
        std::any_of(out.processes.begin(), out.processes.end(), [&](const ProcessInfo& p) { return p.pid == l.pid; });
    bool again = std::any_of(out.others.begin(), out.others.end(), [&](const Locker& o) { return o.pid == l.pid; });
    if (!listed && !again) out.others.push_back(l);
  }
  return out;
}

std::string describe_process(const Locker& locker) {
  std::string l = ascii_lower(locker.name);
  if (l == "nightreign.exe" || l == "nightreign" || l.find("elden ring nightreign") != std::string::npos)
    return "Nightreign (nightreign.exe, process " + std::to_string(locker.pid) + ")";
  return process_text(locker.name, locker.pid);
}

std::string lockers_text(const FilesInUse& in_use) {
  std::vector<std::string> parts;
  for (const auto& p : in_use.processes) parts.push_back(process_text(p.name, p.pid));
  for (const auto& o : in_use.others) parts.push_back(process_text(o.name, o.pid));
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

std::vector<std::string> format_lockers(const std::vector<ProcessInfo>& processes) {
  std::vector<std::string> out;
  for (const auto& p : processes) out.push_back(process_text(p.name, p.pid));
  return out;
}

std::vector<std::string> format_close_failures(const std::vector<CloseFailure>& failures) {
  std::vector<std::string> out;
  for (const auto& f : failures) out.push_back(process_text(f.process.name, f.process.pid) + ": " + f.reason);
  return out;
}

std::vector<CloseFailure> close_programs(const std::vector<ProcessInfo>& processes) {
  using platform::CloseStatus;
  std::vector<CloseFailure> out;
  for (const auto& p : processes) {
    auto attempt = platform::close_process(p.pid, p.name, std::chrono::milliseconds(5000));
    switch (attempt.status) {
      case CloseStatus::Closed:
      case CloseStatus::Gone:
      case CloseStatus::OtherProgram: break;
      case CloseStatus::OpenRefused:
      case CloseStatus::TerminateRefused:
        out.push_back({p, "Windows wouldn't let the launcher close it (" + attempt.system_text + ")"});
        break;
      case CloseStatus::NoPath: out.push_back({p, "the launcher couldn't check which program it is"}); break;
      case CloseStatus::StillRunning: out.push_back({p, "it didn't close within 5 seconds"}); break;
    }
  }
  return out;
}

std::string check_locks_report(const fs::path& install_dir, const FilesInUse& in_use) {
  std::string text = in_use.empty() ? std::string("nothing has Orvandel files open") : lockers_text(in_use);
  return "install: " + path_text(install_dir) + "\n" + text + "\n";
}

}  // namespace orv
