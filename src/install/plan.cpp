#include "install/plan.h"

#include <system_error>

#include "core/paths.h"
#include "install/download.h"
#include "platform/fs_ops.h"

namespace orv {

namespace {

// `file` is what the release makes of the entry's path: another entry that names the same
// file places it (and judges it), and any entry listing it as a configuration file makes
// it one.
bool needs_work(const fs::path& install_dir, const platform::FolderStats& stats, const FileEntry& e,
                const ReleaseFile& file, const RecordedDigests& recorded_digests, bool verify,
                const JobProgressRef& progress) {
  if (file.placed_by != &e) return false;
  std::optional<fs::path> target = join_inside(install_dir, e.path);
  if (!target) return false;  // never fetched nor counted; the installer refuses it on its own

  const std::string* recorded = recorded_digests.find(e.path, *file.key);

  if (file.config) {
    if (!recorded || *recorded != e.sha256) return true;
    return !stats.exists(*target);
  }

  std::optional<std::uint64_t> size = stats.regular_file_size(*target);
  if (!size || *size != e.size) return true;
  if (recorded && *recorded == e.sha256 && !verify) return false;

  set_progress_detail(progress, e.path);
  Result<std::string> digest = sha256_file(*target);
  progress->add_done(e.size);
  return !digest.ok() || digest.value() != e.sha256;
}

}  // namespace

std::optional<std::size_t> find_file_needing_repair(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                    const InstalledComponent* record, bool verify,
                                                    const JobProgressRef& progress, std::size_t start) {
  const ReleaseFiles release(install_dir, files);
  const std::vector<const ReleaseFile*>& of = release.files_of(files);
  const RecordedDigests recorded(install_dir, record);
  const platform::FolderStats stats(install_dir);
  for (std::size_t i = start; i < files.size(); i++) {
    if (needs_work(install_dir, stats, files[i], *of[i], recorded, verify, progress)) return i;
  }
  return std::nullopt;
}

std::vector<const FileEntry*> files_needing_work(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                 const ReleaseFiles& release, const InstalledComponent* record,
                                                 bool verify, const JobProgressRef& progress) {
  std::vector<const FileEntry*> out;
  const std::vector<const ReleaseFile*>& of = release.files_of(files);
  if (of.size() != files.size()) return files_needing_work(install_dir, files, record, verify, progress);
  const RecordedDigests recorded(install_dir, record);
  const platform::FolderStats stats(install_dir);
  for (std::size_t i = 0; i < files.size(); i++) {
    if (needs_work(install_dir, stats, files[i], *of[i], recorded, verify, progress)) out.push_back(&files[i]);
  }
  return out;
}

std::vector<const FileEntry*> files_needing_work(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                 const InstalledComponent* record, bool verify,
                                                 const JobProgressRef& progress) {
  return files_needing_work(install_dir, files, ReleaseFiles(install_dir, files), record, verify, progress);
}

std::uint64_t component_download_size(const std::vector<const FileEntry*>& needs, const Component& component) {
  if (needs.empty()) return 0;
  std::uint64_t sum = 0;
  if (component.files_url) {
    for (const FileEntry* e : needs) sum += e->size;
  } else {
    for (const Archive& a : component.archives) sum += a.size;
  }
  return sum;
}

Pending verify_components(const JobProgressRef& progress, const fs::path& install_dir,
                          const std::vector<Component>& components,
                          const std::map<std::string, InstalledComponent>& installed) {
  Pending total{0, 0};
  const ReleaseFiles release(install_dir, components);
  for (const Component& c : components) {
    std::uint64_t bytes = 0;
    for (const FileEntry& e : c.files) bytes += e.size;
    progress->start_phase("Checking " + c.name, "", bytes);
    auto it = installed.find(c.id);
    const InstalledComponent* record = it == installed.end() ? nullptr : &it->second;
    std::vector<const FileEntry*> needs = files_needing_work(install_dir, c.files, release, record, false, progress);
    total.first += needs.size();
    total.second += component_download_size(needs, c);
  }
  return total;
}

bool has_core_component(const std::map<std::string, InstalledComponent>& installed) {
  return installed.count("core") > 0;
}

}  // namespace orv
