#include "install/plan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "core/paths.h"
#include "install/download.h"
#include "platform/fs_ops.h"
#include "platform/work_lane.h"

namespace orv {

namespace {

// What an entry's record and metadata say of it, before any file is hashed.
enum class Verdict : unsigned char {
  Skipped,  // its path may not be joined: never fetched nor counted
  Needed,
  Kept,
  ToHash,  // present with the right size, and no record vouches for it
};

// `file` is what the release makes of the entry's path: another entry that names the same
// file places it (and judges it), and any entry listing it as a configuration file makes
// it one.
Verdict judge(const fs::path& install_dir, const platform::FolderStats& stats, const FileEntry& e,
              const ReleaseFile& file, const RecordedDigests& recorded_digests, bool verify) {
  if (file.placed_by != &e) return Verdict::Skipped;
  // The file is asked by its name below the install; a path is built only to hash it.
  std::optional<std::string> below = relative_inside(install_dir, e.path);
  if (!below) return Verdict::Skipped;  // the installer refuses it on its own

  const std::string* recorded = recorded_digests.find(e.path, *file.key);

  if (file.config) {
    if (!recorded || *recorded != e.sha256) return Verdict::Needed;
    return stats.exists_below(*below) ? Verdict::Kept : Verdict::Needed;
  }

  std::optional<std::uint64_t> size = stats.regular_file_size_below(*below);
  if (!size || *size != e.size) return Verdict::Needed;
  if (recorded && *recorded == e.sha256 && !verify) return Verdict::Kept;
  return Verdict::ToHash;
}

// Hashes an entry that its metadata could not settle; true when it needs work.
bool hash_differs(const fs::path& install_dir, const FileEntry& e, const JobProgressRef& progress) {
  set_progress_detail(progress, e.path);
  // Joined once more: a name that reads otherwise on Windows is asked of the folder again.
  const std::optional<std::string> below = relative_inside(install_dir, e.path);
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open(install_dir);
  Result<std::string> digest = !below     ? err("no longer joins")
                               : !install ? err(install.error().reason)
                                          : sha256_file(*install, u8path(*below));
  progress->add_done(e.size);
  return !digest.ok() || digest.value() != e.sha256;
}

bool needs_work(const fs::path& install_dir, const platform::FolderStats& stats, const FileEntry& e,
                const ReleaseFile& file, const RecordedDigests& recorded, bool verify, const JobProgressRef& progress) {
  const Verdict v = judge(install_dir, stats, e, file, recorded, verify);
  return v == Verdict::Needed || (v == Verdict::ToHash && hash_differs(install_dir, e, progress));
}

// A release this large has its files' metadata asked by two threads side by side: two
// took two thirds of the time of one over 10,000 files, while three or four took longer
// than two (they wait for one another in the system's lookups in the same folders). A
// smaller release is not worth starting the second for.
constexpr std::size_t SHARED_FROM = 2048;
constexpr std::size_t MAX_ASKERS = 2;
// The entries a thread takes at a time.
constexpr std::size_t BLOCK = 256;

std::vector<Verdict> judge_all(const fs::path& install_dir, const std::vector<FileEntry>& files,
                               const std::vector<const ReleaseFile*>& of, const RecordedDigests& recorded,
                               bool verify) {
  std::vector<Verdict> verdicts(files.size());
  const std::size_t askers =
      files.size() < SHARED_FROM ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_ASKERS);
  std::atomic<std::size_t> next{0};
  // Each thread asks through folder handles of its own.
  auto work = [&] {
    const platform::FolderStats stats(install_dir);
    for (std::size_t from; (from = next.fetch_add(BLOCK)) < files.size();) {
      const std::size_t to = std::min(files.size(), from + BLOCK);
      for (std::size_t i = from; i < to; ++i)
        verdicts[i] = judge(install_dir, stats, files[i], *of[i], recorded, verify);
    }
  };
  std::vector<std::unique_ptr<platform::WorkLane>> lanes;
  for (std::size_t t = 1; t < askers; ++t) {
    lanes.push_back(std::make_unique<platform::WorkLane>());
    lanes.back()->post(work);
  }
  work();
  for (auto& lane : lanes) lane->wait_all();
  return verdicts;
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

// The metadata of every entry first, then the entries it could not settle hashed one by
// one in the manifest's order, the progress following each.
std::vector<const FileEntry*> files_needing_work(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                 const ReleaseFiles& release, const InstalledComponent* record,
                                                 bool verify, const JobProgressRef& progress) {
  const std::vector<const ReleaseFile*>& of = release.files_of(files);
  if (of.size() != files.size()) return files_needing_work(install_dir, files, record, verify, progress);
  const RecordedDigests recorded(install_dir, record);
  const std::vector<Verdict> verdicts = judge_all(install_dir, files, of, recorded, verify);
  std::vector<const FileEntry*> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Verdict v = verdicts[i];
    if (v == Verdict::Needed || (v == Verdict::ToHash && hash_differs(install_dir, files[i], progress)))
      out.push_back(&files[i]);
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
