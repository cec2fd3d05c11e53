#include "install/launcher_leftovers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "core/install_lock.h"
#include "install/relocate.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/processes.h"
#include "platform/self.h"

namespace orv {

namespace {

// The pid in the name of a write probe; none for any other name.
std::optional<std::uint32_t> probe_pid(std::string_view name) {
  const std::string prefix = std::string(LAUNCHER_WRITE_PROBE) + ".";
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (pid > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(pid);
}

// What a run of ours makes under these names: an empty file, itself and no link.
bool is_empty_file(const platform::OwnedTree& folder, const fs::path& name) {
  const Result<std::optional<platform::EntryInfo>, FileError> info = folder.entry(name);
  return info && *info && (*info)->kind == platform::EntryKind::File && (*info)->size == 0;
}

// The names of the probes whose maker has ended.
std::vector<fs::path> abandoned_probes(const fs::path& launcher_dir) {
  std::vector<std::pair<fs::path, std::uint32_t>> probes;
  if (std::optional<std::vector<platform::FolderEntry>> listed = platform::list_folder(launcher_dir)) {
    for (const platform::FolderEntry& e : *listed)
      if (e.kind == platform::EntryKind::File)
        if (std::optional<std::uint32_t> pid = probe_pid(path_text(e.name))) probes.emplace_back(e.name, *pid);
  }
  if (probes.empty()) return {};
  // Without the list of processes nobody's probe can be told from a live one's.
  const std::optional<std::vector<platform::ProcessEntry>> running = platform::process_snapshot();
  if (!running) return {};
  const std::uint32_t self = platform::current_pid();
  std::vector<fs::path> abandoned;
  for (const auto& [name, pid] : probes) {
    const bool live = pid != self && std::any_of(running->begin(), running->end(),
                                                 [pid](const platform::ProcessEntry& p) { return p.pid == pid; });
    if (!live) abandoned.push_back(name);
  }
  return abandoned;
}

}  // namespace

void clear_launcher_leftovers(const fs::path& launcher_dir) {
  // Each name is looked at and removed in the launcher folder itself, as a name.
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir);
  if (!folder) return;
  // Taken and dropped again: the lock removes its file as it goes (install_lock.h).
  if (is_empty_file(*folder, launcher_lock_path(launcher_dir).filename())) (void)lock_launcher_folder(launcher_dir);
  std::vector<fs::path> probes = abandoned_probes(launcher_dir);
  // The probe of earlier builds carried no pid; they made and removed it in one step.
  probes.push_back(LAUNCHER_WRITE_PROBE);
  for (const fs::path& probe : probes)
    if (is_empty_file(*folder, probe)) (void)folder->remove(probe);
}

}  // namespace orv
