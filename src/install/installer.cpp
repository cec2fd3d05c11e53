#include "install/installer.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "base/ascii.h"
#include "base/files.h"
#include "base/join.h"
#include "base/utf8.h"
#include "core/fetch.h"
#include "core/http_client.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "install/download.h"
#include "install/holder_queries.h"
#include "install/plan.h"
#include "install/zip_reader.h"
#include "platform/crypto.h"
#include "platform/file_names.h"
#include "platform/fs_ops.h"
#include "platform/resolve.h"
#include "platform/self.h"
#include "platform/work_lane.h"

namespace orv {

namespace {

using platform::OwnedTree;

std::string shown_name(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The part of `joined` (a path join_inside made under `base`) below `base`: the path the
// install's tree walks.
fs::path tail_below(const fs::path& joined, const fs::path& base) {
  const fs::path::string_type& text = joined.native();
  std::size_t at = base.native().size();
  while (at < text.size() && (text[at] == '/' || text[at] == fs::path::preferred_separator)) at++;
  return fs::path(text.substr(at));
}

// Where `relative` (a name from the release or the state) lies in the install's tree: what
// join_inside would join under the install folder, without building the whole path first.
std::optional<fs::path> in_install_tree(const fs::path& install_dir, std::string_view relative) {
  std::optional<std::string> text = relative_inside(install_dir, relative);
  if (!text) return std::nullopt;
  return u8path(*text);
}

// The folders that hold the files of a loop, each walked (and made, when `create`) once for
// all the files it holds. A release's files come from a few folders in turn, so the last
// few dozen stay open (a tree holds its folder open on Linux).
class FolderOf {
 public:
  FolderOf(const OwnedTree& tree, bool create) : tree_(tree), create_(create) {}
  // The tree on the folder of `relative`, whose file is then relative.filename() in it.
  Result<const OwnedTree*, FileError> get(const fs::path& relative) {
    fs::path folder = relative.parent_path();
    if (folder.empty()) return &tree_;
    if (auto it = open_.find(folder); it != open_.end()) return &it->second;
    if (open_.size() >= KEPT) open_.clear();
    Result<OwnedTree, FileError> sub = tree_.subtree(folder, create_);
    if (!sub) return sub.error();
    return &open_.emplace(std::move(folder), std::move(*sub)).first->second;
  }

 private:
  static constexpr std::size_t KEPT = 64;
  const OwnedTree& tree_;
  bool create_;
  std::map<fs::path, OwnedTree> open_;
};

// The component's staging folder, as a path and as the install's tree names it.
struct Staging {
  fs::path path;
  fs::path in_tree;
  // `joined`, made by join_inside under the staging folder, as the tree names it.
  fs::path below(const fs::path& joined) const { return in_tree / tail_below(joined, path); }
};

// The SHA-256 of each unpacked entry, computed on a lane beside the inflate of the
// entries that follow it. A digest that differs is kept as the first mismatch; settle()
// waits for the lane and gives it, so that it wins over anything a later entry did.
class EntryDigests : public ZipPieces {
 public:
  std::span<char> buffer() override { return pieces_.next(); }
  void written(std::span<const char> piece) override {
    pieces_.read_by(lane_, lane_.post([this, piece] { sha_.update(piece.data(), piece.size()); }));
  }
  // Compares the digest of the pieces written since the last call with `expected`.
  void expect(std::string name, std::string expected) {
    lane_.post([this, name = std::move(name), expected = std::move(expected)] {
      const std::string digest = to_hex(sha_.finish());
      if (!mismatch_ && !ascii_iequals(digest, expected)) mismatch_ = name + ": checksum mismatch in archive";
    });
  }
  MaybeError settle() {
    lane_.wait_all();
    return mismatch_;
  }

 private:
  platform::Sha256 sha_;
  MaybeError mismatch_;  // set on the lane
  platform::BufferRing pieces_{4, 256 * 1024};
  platform::WorkLane lane_;  // last: it is done with the buffers and the digest before they go
};

// Unpacks the needed entries of one downloaded archive into the staging folder.
MaybeError unpack_entries(ZipReader& zip, const OwnedTree& tree, const Staging& staging,
                          const std::map<std::string, const FileEntry*>& needed, EntryDigests& digests,
                          const JobProgressRef& progress) {
  FolderOf folder_of(tree, true);
  Result<bool> more = zip.first();
  while (true) {
    if (!more) return more.error();
    if (!more.value()) break;
    Result<ZipEntryInfo> info = zip.current();
    if (!info) return info.error();
    const std::string& raw = info->raw_name;
    bool folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
    if (!folder) {
      if (!zip_name_is_utf8(raw)) return std::string("zip: an entry name is not valid UTF-8");
      std::string name = shown_name(raw);
      // Every file entry must stay inside the staging folder, needed or not: an archive
      // that tries to climb out is not one this release can trust.
      if (info->name_has_nul) return std::string("bad path in archive");
      std::optional<fs::path> target = join_inside(staging.path, name);
      if (!target) return std::string("bad path in archive");
      auto want = needed.find(name);
      if (want != needed.end()) {
        const FileEntry& e = *want->second;
        // An entry of another size than the release's file is not that file: it is refused
        // before a byte of it is unpacked. The reader takes no more than that size, so
        // data running on past what the headers say is never written.
        if (info->size != e.size) return name + ": checksum mismatch in archive";
        const fs::path staged = staging.below(*target);
        Result<const OwnedTree*, FileError> folder = folder_of.get(staged);
        if (!folder) return folder.error().text();
        set_progress_detail(progress, name);
        if (MaybeError failed = zip.extract_current(**folder, staged.filename(), &digests))
          return path_text(*target) + ": " + *failed;
        digests.expect(name, e.sha256);
      }
    }
    more = zip.next();
  }
  return std::nullopt;
}

MaybeError unpack_archive(const OwnedTree& tree, const fs::path& archive, const Staging& staging,
                          const std::map<std::string, const FileEntry*>& needed, const JobProgressRef& progress) {
  Result<std::unique_ptr<ZipReader>> opened = ZipReader::open(tree, archive);
  if (!opened) return opened.error();
  relabel_progress(progress, "Unpacking");
  EntryDigests digests;
  MaybeError failed = unpack_entries(*opened.value(), tree, staging, needed, digests, progress);
  // An earlier entry's mismatch is what a walk one entry at a time would have stopped at.
  if (MaybeError mismatch = digests.settle()) return mismatch;
  return failed;
}

// A file of the release with its path checked once: where it lands in the install and in
// the component's staging folder, and what the release makes of the file it names.
class CheckedFile {
 public:
  // Both joins go through join_inside; none when either is refused.
  static std::optional<CheckedFile> check(const fs::path& install_dir, const fs::path& staging, const FileEntry& entry,
                                          const ReleaseFile& file) {
    std::optional<fs::path> installed = join_inside(install_dir, entry.path);
    if (!installed) return std::nullopt;
    std::optional<fs::path> staged = join_inside(staging, entry.path);
    if (!staged) return std::nullopt;
    return CheckedFile(entry, file, std::move(*installed), std::move(*staged));
  }
  const FileEntry& entry() const { return *entry_; }
  const ReleaseFile& file() const { return *file_; }
  const fs::path& installed() const { return installed_; }
  const fs::path& staged() const { return staged_; }
  // The same as the install's tree names them (made only for files that need work: the
  // routine check joins every file of the release).
  fs::path installed_in_tree(const fs::path& install_dir) const { return tail_below(installed_, install_dir); }
  fs::path staged_in_tree(const Staging& staging) const { return staging.below(staged_); }
  const std::string& key() const { return *file_->key; }  // install_path_key of the entry's path

 private:
  CheckedFile(const FileEntry& entry, const ReleaseFile& file, fs::path installed, fs::path staged)
      : entry_(&entry), file_(&file), installed_(std::move(installed)), staged_(std::move(staged)) {}
  const FileEntry* entry_;
  const ReleaseFile* file_;
  fs::path installed_;
  fs::path staged_;
};

// A release that names a file outside the install is refused whole rather than installed
// with a hole in it, and so is one with two entries that are one file on this file system
// but hold other bytes (ReleaseFiles::conflict).
Result<std::vector<CheckedFile>> check_files(const fs::path& install_dir, const fs::path& staging,
                                             const Component& component, const ReleaseFiles& release) {
  const std::vector<const ReleaseFile*>& of = release.files_of(component.files);
  std::vector<CheckedFile> out;
  out.reserve(component.files.size());
  for (std::size_t i = 0; i < component.files.size(); i++) {
    std::optional<CheckedFile> checked = CheckedFile::check(install_dir, staging, component.files[i], *of[i]);
    if (!checked) return err("bad path");
    out.push_back(std::move(*checked));
  }
  if (release.conflict()) return err(*release.conflict());
  return out;
}

// The files that need work, in the manifest's order, with the progress of checking them
// and then of downloading what they need.
std::vector<const CheckedFile*> files_to_fetch(const fs::path& install_dir, const Component& component,
                                               const ReleaseFiles& release, const std::vector<CheckedFile>& files,
                                               const InstalledComponent* old, bool verify,
                                               const JobProgressRef& progress) {
  std::uint64_t all_bytes = 0;
  for (const FileEntry& e : component.files) all_bytes += e.size;
  progress->start_phase("Checking " + component.name, "", all_bytes);
  std::vector<const FileEntry*> needs =
      files_needing_work(install_dir, component.files, release, old, verify, progress);
  const std::uint64_t to_download = component_download_size(needs, component);
  progress->start_phase("Downloading " + component.name, std::to_string(needs.size()) + " files", to_download);
  std::vector<const CheckedFile*> out;
  out.reserve(needs.size());
  for (const FileEntry* e : needs) out.push_back(&files[static_cast<std::size_t>(e - component.files.data())]);
  return out;
}

// One download per needed file from the component's files address.
MaybeError fetch_files(std::string base, const OwnedTree& tree, const Staging& staging,
                       const std::vector<const CheckedFile*>& needs, const JobProgressRef& progress) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  FolderOf folder_of(tree, true);
  for (const CheckedFile* f : needs) {
    const FileEntry& e = f->entry();
    // Resolved like every other address, so a "." part of the path reaches neither client.
    std::string url = with_cache_buster(resolve_url(base + "/", url_path_escape(e.path)), e.sha256);
    set_progress_detail(progress, e.path);
    const fs::path staged = f->staged_in_tree(staging);
    Result<const OwnedTree*, FileError> folder = folder_of.get(staged);
    if (!folder) return folder.error().reason;
    if (MaybeError fail =
            download_file(url, **folder, staged.filename(), e.sha256, BodySize::exactly(e.size), progress))
      return fail;
  }
  return std::nullopt;
}

// Every archive of the component downloaded in turn, its needed entries unpacked into
// staging and the archive deleted.
MaybeError fetch_archives(const OwnedTree& tree, const fs::path& install_dir, const std::string& manifest_url,
                          const Component& component, const Staging& staging,
                          const std::vector<const CheckedFile*>& needs, const JobProgressRef& progress) {
  std::map<std::string, const FileEntry*> needed;
  for (const CheckedFile* f : needs) needed.emplace(f->entry().path, &f->entry());
  const size_t count = component.archives.size();
  for (size_t k = 0; k < count; k++) {
    const Archive& a = component.archives[k];
    std::string url = resolve_url(manifest_url, a.url);
    std::optional<fs::path> target =
        join_inside(downloads_dir(install_dir), component.id + "-" + std::to_string(k) + ".zip");
    if (!target) return std::string("bad path");
    const fs::path archive = tail_below(*target, install_dir);
    set_progress_detail(progress, "part " + std::to_string(k + 1) + " of " + std::to_string(count));
    if (MaybeError fail = download_file(url, tree, archive, a.sha256, BodySize::exactly(a.size), progress)) return fail;
    MaybeError unpacked = unpack_archive(tree, archive, staging, needed, progress);
    (void)tree.remove(archive);
    if (unpacked) return unpacked;
  }
  return std::nullopt;
}

MaybeError fetch_into_staging(const OwnedTree& tree, const fs::path& install_dir, const std::string& manifest_url,
                              const Component& component, const Staging& staging,
                              const std::vector<const CheckedFile*>& needs, const JobProgressRef& progress) {
  if (MaybeFileError e = tree.make_folders(staging.in_tree)) return e->text();
  if (component.files_url)
    return fetch_files(resolve_url(manifest_url, *component.files_url), tree, staging, needs, progress);
  return fetch_archives(tree, install_dir, manifest_url, component, staging, needs, progress);
}

// From the first replacement on, the install holds bytes its record does not describe, so
// the record first stops vouching for the files about to change: a run that ends half-way
// leaves them to be checked again, whatever release the server offers next. Configuration
// files keep their digests in this component's record: they are judged by the record
// alone, and it is what tells the player's edits apart. Other components' records stop
// vouching for every path this one may write: a stale one (of a component the release no
// longer lists, say) would otherwise keep the new bytes from being deleted, or trust them,
// when the path changes hands again. The state is written when a record changed.
MaybeError stop_vouching(InstallState& state, const fs::path& install_dir, const std::string& component_id,
                         const std::vector<const CheckedFile*>& needs) {
  std::set<std::string> changing, written;
  for (const CheckedFile* f : needs) {
    written.insert(f->key());
    if (!f->entry().config) changing.insert(f->key());
  }
  bool dropped = false;
  for (auto& [id, record] : state.components) {
    const std::set<std::string>& gone = id == component_id ? changing : written;
    auto is_gone = [&](const auto& f) { return gone.count(install_path_key(install_dir, f.first)) > 0; };
    if (std::erase_if(record.files, is_gone) > 0) dropped = true;
  }
  if (!dropped) return std::nullopt;
  return as_text(save_install_state(state, install_dir));
}

// A configuration file in the install counts as the player's edit when its digest is
// neither the one the old record holds for it nor the new default's; one that cannot be
// hashed counts as edited when the old record has a digest for it. The file is `name` in the
// tree of its folder.
bool edited_by_player(const OwnedTree& folder, const fs::path& name, const CheckedFile& f, const RecordedDigests& old) {
  const std::string* recorded = old.find(f.entry().path, f.key());
  Result<std::string> digest = sha256_file(folder, name);
  if (!digest) return recorded != nullptr;
  return (!recorded || digest.value() != *recorded) && digest.value() != f.entry().sha256;
}

struct Placed {
  InstallOutcome outcome;
  std::set<std::string> replaced;  // by install_path_key
};

// Each staged file into its place; an edited configuration file stays, its new default
// put beside it as ".new". A file is a configuration file when any entry of the release
// lists it as one.
Result<Placed> place_files(const OwnedTree& tree, const fs::path& install_dir, const Staging& staging,
                           const std::vector<const CheckedFile*>& needs, const InstalledComponent* old) {
  const RecordedDigests recorded(install_dir, old);
  Placed placed;
  FolderOf staged_in(tree, false), installed_in(tree, true);
  for (const CheckedFile* f : needs) {
    const FileEntry& e = f->entry();
    const fs::path staged = f->staged_in_tree(staging);
    Result<const OwnedTree*, FileError> from = staged_in.get(staged);
    Result<std::optional<platform::EntryInfo>, FileError> there =
        from ? (*from)->entry(staged.filename()) : tree.entry(staged);
    if (!there) return err(there.error().text());
    if (!*there) return err(e.path + " is missing from the release");
    if (!from) return err(from.error().text());
    const fs::path installed = f->installed_in_tree(install_dir);
    Result<const OwnedTree*, FileError> to = installed_in.get(installed);
    if (!to) return err(to.error().text());
    std::error_code st;
    if (f->file().config && fs::exists(f->installed(), st) &&
        edited_by_player(**to, installed.filename(), *f, recorded)) {
      fs::path beside = installed.filename();
      beside += ".new";
      if (MaybeError fail = replace_with_retry(**from, staged.filename(), **to, beside, shown_name(e.path) + ".new"))
        return err(*fail);
      placed.outcome.kept_edits.push_back(e.path);
      continue;
    }
    if (MaybeError fail = replace_with_retry(**from, staged.filename(), **to, installed.filename(), shown_name(e.path)))
      return err(*fail);
    placed.outcome.files_placed++;
    placed.replaced.insert(f->key());
  }
  return placed;
}

// The paths of the component's entries that name a configuration file of the release,
// sorted and each once.
std::vector<std::string> config_paths(const Component& component, const ReleaseFiles& release) {
  const std::vector<const ReleaseFile*>& of = release.files_of(component.files);
  std::set<std::string> paths;
  for (std::size_t i = 0; i < component.files.size(); i++)
    if (of[i]->config) paths.insert(component.files[i].path);
  return {paths.begin(), paths.end()};
}

// Whether the record in the state already says what the new one would (a routine check
// that fetched nothing): then it stays as it is instead of being built again.
bool record_is_current(const InstalledComponent* old, const Component& component, const ReleaseFiles& release) {
  return old && old->version == component.version && old->files.size() == release.distinct_paths(component.files) &&
         std::all_of(component.files.begin(), component.files.end(),
                     [old](const FileEntry& e) {
                       auto it = old->files.find(e.path);
                       return it != old->files.end() && it->second == e.sha256;
                     }) &&
         old->config == config_paths(component, release);
}

InstalledComponent record_of(const Component& component, const ReleaseFiles& release) {
  InstalledComponent built;
  built.version = component.version;
  for (const FileEntry& e : component.files) built.files[e.path] = e.sha256;
  built.config = config_paths(component, release);
  return built;
}

// A configuration file the old record lists whose bytes are no longer the ones it recorded:
// the player's edit (or a file that cannot be read, which may be one too).
bool holds_players_edit(const OwnedTree& tree, const fs::path& in_tree, const InstalledComponent& old,
                        const std::string& path, const std::string& recorded) {
  if (!std::binary_search(old.config.begin(), old.config.end(), path)) return false;
  Result<std::string> digest = sha256_file(tree, in_tree);
  return !digest || *digest != recorded;
}

// Deletes the files of the old record that the component no longer lists. A file that any
// component of the release lists, or another component records, stays: it belongs to that
// component now. Paths are compared as the file system reads them (install_path_key), so a
// file renamed only in letter case or by a trailing dot on Windows is not deleted as its old
// name. Only a path the new record lacks word for word can be gone; the others' records are
// looked through only when there is one (doing it for every component made a check of
// many components quadratic). True when a file was deleted.
bool delete_unlisted(const OwnedTree& tree, const fs::path& install_dir, const InstallState& state,
                     const std::string& component_id, const InstalledComponent& old, const InstalledComponent& record,
                     const ReleaseFiles& release) {
  std::vector<std::pair<const std::string*, std::string>> unlisted;
  for (const auto& [path, digest] : old.files) {
    if (record.files.count(path)) continue;
    if (path.ends_with(".toml") || path.ends_with(".ini")) continue;
    std::string key = install_path_key(install_dir, path);
    if (release.find(key)) continue;
    unlisted.emplace_back(&path, std::move(key));
  }
  if (unlisted.empty()) return false;
  std::set<std::string> recorded;
  for (const auto& [id, other] : state.components) {
    if (id == component_id) continue;
    for (const auto& [path, digest] : other.files) recorded.insert(install_path_key(install_dir, path));
  }
  bool deleted = false;
  for (const auto& [path, key] : unlisted) {
    if (recorded.count(key)) continue;
    std::optional<fs::path> in_tree = in_install_tree(install_dir, *path);
    if (!in_tree) continue;
    Result<std::optional<platform::EntryInfo>, FileError> there = tree.entry(*in_tree);
    if (!there || !*there || (*there)->kind == platform::EntryKind::Folder) continue;
    // The player's edits of a configuration file stay whatever its name: they are the
    // player's, which no release takes back by dropping the file.
    if (holds_players_edit(tree, *in_tree, old, *path, old.files.at(*path))) continue;
    if (!tree.remove(*in_tree)) deleted = true;
  }
  return deleted;
}

// The key of `relative` split into its parts (install_path_key joins them by '\\').
std::vector<std::string> key_parts(const std::string& key) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= key.size(); ++i) {
    if (i < key.size() && key[i] != '\\') continue;
    out.push_back(key.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// The launcher's own names that may lie in the install folder (the launcher's own folder's
// too, which may be the install folder): each as the parts of its key, a part with a
// placeholder as the text before and after it (what a name there starts and ends with).
struct OwnPattern {
  struct Part {
    std::string prefix, suffix;
    bool any = false;  // a placeholder: any name that starts and ends so
  };
  std::vector<Part> parts;
};

std::vector<OwnPattern> own_install_patterns(const std::optional<fs::path>& exe) {
  const std::string exe_name = exe ? path_text(exe->filename()) : std::string();
  const std::string exe_stem = exe ? path_text(exe->stem()) : std::string();
  std::vector<OwnPattern> out;
  for (const OwnName& own : own_names()) {
    if (own.folder != OwnFolder::Install && own.folder != OwnFolder::Launcher) continue;
    std::string path = own.path;
    for (auto [placeholder, value] : {std::pair{"{exe}", &exe_name}, std::pair{"{stem}", &exe_stem}}) {
      for (std::size_t at = path.find(placeholder); at != std::string::npos; at = path.find(placeholder))
        path.replace(at, std::string_view(placeholder).size(), *value);
    }
    // Without the launcher's own name its names cannot be told; the rest still are.
    if (!exe && (own.path.find("{exe}") != std::string::npos || own.path.find("{stem}") != std::string::npos)) continue;
    OwnPattern pattern;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (i < path.size() && path[i] != '/') continue;
      const std::string part = path.substr(start, i - start);
      start = i + 1;
      OwnPattern::Part p;
      const std::size_t open = part.find('{');
      p.any = open != std::string::npos;
      p.prefix = platform::file_name_case_key(part.substr(0, open));
      if (p.any) p.suffix = platform::file_name_case_key(part.substr(part.find('}', open) + 1));
      pattern.parts.push_back(std::move(p));
    }
    out.push_back(std::move(pattern));
  }
  return out;
}

// Whether the install path of key `key` is one of the launcher's own names or lies in one.
bool is_own_name(const std::string& key, const std::vector<OwnPattern>& patterns) {
  const std::vector<std::string> parts = key_parts(key);
  return std::any_of(patterns.begin(), patterns.end(), [&](const OwnPattern& pattern) {
    if (pattern.parts.size() > parts.size()) return false;
    for (std::size_t i = 0; i < pattern.parts.size(); ++i) {
      const OwnPattern::Part& p = pattern.parts[i];
      const std::string& name = parts[i];
      if (!p.any ? name != p.prefix
                 : name.size() < p.prefix.size() + p.suffix.size() || !name.starts_with(p.prefix) ||
                       !name.ends_with(p.suffix))
        return false;
    }
    return true;
  });
}

// The digest the install's record holds for `key`, in any component's record.
const std::string* recorded_digest(const fs::path& install_dir, const InstallState& state, const std::string& key) {
  for (const auto& [id, record] : state.components)
    if (const std::string* d = RecordedDigests(install_dir, &record).find(key, key)) return d;
  return nullptr;
}

// An alias takes its `to` name for a second name of `from`, replacing what is there: only a
// name that is the release's to give. Not a file of the release (a configuration file the
// player edits, any file another entry places), not one of the launcher's own names (the
// save backups, the state, the launcher), and not an existing file unless it is the
// alias already made (the same file as `from`) or holds bytes the release placed there
// (the digest the record holds for `from`, or the one the release gives it).
MaybeError check_alias(const OwnedTree& tree, const fs::path& install_dir, const Alias& a, const ReleaseFiles& release,
                       const InstallState& state, const std::vector<OwnPattern>& own) {
  const std::string named = "the alias from " + a.from + " to " + a.to;
  const std::optional<fs::path> from = in_install_tree(install_dir, a.from);
  const std::optional<fs::path> to = in_install_tree(install_dir, a.to);
  if (!from || !to) return named + " is not a path inside the install";
  const std::string from_key = install_path_key(install_dir, a.from);
  const std::string to_key = install_path_key(install_dir, a.to);
  if (from_key == to_key) return std::nullopt;  // a file is its own alias already
  if (release.find(to_key)) return named + " would replace a file of the release";
  if (is_own_name(to_key, own)) return named + " would replace one of the launcher's own files";
  Result<std::optional<platform::EntryInfo>, FileError> there = tree.entry(*to);
  if (!there) return there.error().text();
  if (!*there) return std::nullopt;
  const std::string refused = named + " would replace a file the install's record does not vouch for";
  if ((*there)->kind != platform::EntryKind::File) return refused;
  const std::optional<platform::EntryIdentity> to_id = platform::entry_identity(tree.path(*to));
  if (to_id && to_id == platform::entry_identity(tree.path(*from))) return std::nullopt;
  const std::string* recorded = recorded_digest(install_dir, state, from_key);
  const ReleaseFile* shipped = release.find(from_key);
  Result<std::string> digest = sha256_file(tree, *to);
  if (!digest) return refused;
  if (recorded && ascii_iequals(*recorded, *digest)) return std::nullopt;
  if (shipped && ascii_iequals(shipped->placed_by->sha256, *digest)) return std::nullopt;
  return refused;
}

MaybeError check_aliases_of(const OwnedTree& tree, const fs::path& install_dir, const Component& component,
                            const ReleaseFiles& release, const InstallState& state,
                            const std::vector<OwnPattern>& own) {
  for (const Alias& a : component.aliases)
    if (MaybeError refused = check_alias(tree, install_dir, a, release, state, own)) return refused;
  return std::nullopt;
}

// Creates every missing alias as a hard link (a copy when linking fails). Failures are ignored.
void link_aliases(const OwnedTree& tree, const fs::path& install_dir, const std::vector<Alias>& aliases) {
  if (aliases.empty()) return;
  const std::vector<OwnPattern> own = own_install_patterns(platform::current_exe_path());
  for (const Alias& a : aliases) {
    const std::string to_key = install_path_key(install_dir, a.to);
    if (install_path_key(install_dir, a.from) == to_key) continue;  // a file is its own alias already
    if (is_own_name(to_key, own)) continue;                         // never a name of the launcher's
    std::optional<fs::path> from = in_install_tree(install_dir, a.from);
    std::optional<fs::path> to = in_install_tree(install_dir, a.to);
    if (!from || !to) continue;
    const fs::path& from_in_tree = *from;
    const fs::path& to_in_tree = *to;
    Result<std::optional<platform::EntryInfo>, FileError> taken = tree.entry(to_in_tree);
    if (!taken || *taken) continue;
    Result<std::optional<platform::EntryInfo>, FileError> source = tree.entry(from_in_tree);
    if (!source || !*source || (*source)->kind != platform::EntryKind::File) continue;
    if (!tree.hard_link(from_in_tree, to_in_tree)) continue;
    (void)tree.copy_file_from(tree, from_in_tree, to_in_tree);
  }
}

// Aliases of replaced files are linked again to the new file. An alias of a file to itself
// names nothing to link, and deleting its `to` would delete the file.
void relink_aliases(const OwnedTree& tree, const fs::path& install_dir, const std::vector<Alias>& aliases,
                    const std::set<std::string>& replaced) {
  for (const Alias& a : aliases) {
    const std::string from = install_path_key(install_dir, a.from);
    if (!replaced.count(from)) continue;
    if (from == install_path_key(install_dir, a.to)) continue;
    std::optional<fs::path> to = in_install_tree(install_dir, a.to);
    if (!to) continue;
    (void)tree.remove(*to);
  }
  link_aliases(tree, install_dir, aliases);
}

}  // namespace

fs::path orvandel_dir(const fs::path& install_dir) { return install_dir / own::STATE_FOLDER; }
fs::path staging_root(const fs::path& install_dir) { return orvandel_dir(install_dir) / own::STAGING_FOLDER; }
fs::path downloads_dir(const fs::path& install_dir) { return orvandel_dir(install_dir) / own::DOWNLOADS_FOLDER; }

Result<InstallFolder, FileError> InstallFolder::open(const fs::path& install_dir) {
  Result<OwnedTree, FileError> tree = OwnedTree::open_or_create(install_dir);
  if (!tree) return tree.error();
  // Only looked at: anything but an empty folder (a link, a file) counts as leftovers, and
  // clearing them refuses what is not the program's to clear.
  std::error_code ec;
  const fs::path staging = staging_root(install_dir);
  const fs::file_status status = fs::symlink_status(staging, ec);
  const bool leftovers = fs::exists(status) && !(fs::is_directory(status) && fs::is_empty(staging, ec) && !ec);
  return InstallFolder(install_dir, std::move(*tree), leftovers);
}

Result<InstallOutcome> install_component(const fs::path& install_dir, const std::string& manifest_url,
                                         const Component& component, InstallState& state, bool verify,
                                         const JobProgressRef& progress) {
  Result<InstallFolder, FileError> install = InstallFolder::open(install_dir);
  if (!install) return err(install.error().text());
  return install_component(*install, manifest_url, component, state, verify, progress);
}

Result<InstallOutcome> install_component(InstallFolder& install, const std::string& manifest_url,
                                         const Component& component, InstallState& state, bool verify,
                                         const JobProgressRef& progress) {
  return install_component(install, manifest_url, component, ReleaseFiles(install.path(), component.files), state,
                           verify, progress);
}

Result<InstallOutcome> install_component(InstallFolder& install, const std::string& manifest_url,
                                         const Component& component, const ReleaseFiles& release, InstallState& state,
                                         bool verify, const JobProgressRef& progress) {
  const fs::path& install_dir = install.path();
  // A component the release's files were not gathered from stands alone.
  if (release.files_of(component.files).size() != component.files.size())
    return install_component(install, manifest_url, component, ReleaseFiles(install_dir, component.files), state,
                             verify, progress);
  const OwnedTree& tree = install.tree();
  std::optional<fs::path> staging_path = join_inside(staging_root(install_dir), component.id);
  if (!staging_path) return err("bad path");
  Result<std::vector<CheckedFile>> checked = check_files(install_dir, *staging_path, component, release);
  if (!checked) return err(checked.error());
  if (MaybeError refused = check_aliases_of(tree, install_dir, component, release, state,
                                            own_install_patterns(platform::current_exe_path())))
    return err(*refused);
  Staging staging{*staging_path, tail_below(*staging_path, install_dir)};
  // What an interrupted run left in staging goes (a link under the component's name goes
  // as a name); the folder itself is made only when something is fetched (making and
  // removing it is most of the cost of a component with nothing to do).
  if (install.staging_may_hold_leftovers()) (void)tree.remove_tree(staging.in_tree);

  // The old record, read where it is until the state changes (a copy is taken first).
  std::optional<InstalledComponent> old_copy;
  const InstalledComponent* old = nullptr;
  if (auto it = state.components.find(component.id); it != state.components.end()) old = &it->second;

  const std::vector<const CheckedFile*> needs =
      files_to_fetch(install_dir, component, release, *checked, old, verify, progress);
  // What a failure leaves in staging goes with it: a staged file is of no use to the next
  // run, which fetches again, and one that failed its check would only fill the disk.
  auto failed = [&](std::string text) -> Result<InstallOutcome> {
    (void)tree.remove_tree(staging.in_tree);
    return err(std::move(text));
  };
  if (!needs.empty()) {
    install.staging_used();
    if (MaybeError fail = fetch_into_staging(tree, install_dir, manifest_url, component, staging, needs, progress))
      return failed(*fail);
    if (old) {
      old_copy = *old;
      old = &*old_copy;
    }
    if (MaybeError fail = stop_vouching(state, install_dir, component.id, needs)) return failed(*fail);
  }
  relabel_progress(progress, "Installing " + component.name);
  Result<Placed> placed = place_files(tree, install_dir, staging, needs, old);
  if (!placed) return needs.empty() ? err(placed.error()) : failed(placed.error());

  // The new record holds every file of the component with the manifest's digest, so a
  // kept configuration file stays untouched until a later release changes its default.
  const bool same_record = needs.empty() && record_is_current(old, component, release);
  InstalledComponent built;
  if (!same_record) built = record_of(component, release);
  const InstalledComponent& record = same_record ? *old : built;
  const bool deleted = old && delete_unlisted(tree, install_dir, state, component.id, *old, record, release);
  relink_aliases(tree, install_dir, component.aliases, placed->replaced);
  if (!needs.empty()) (void)tree.remove_tree(staging.in_tree);

  // The state, written at once when the component changed the install. One that placed,
  // kept and deleted nothing leaves its record to the next write (the caller's at the
  // latest): the record vouches only for files found as it says, and writing the whole
  // state once per untouched component made a check of many of them quadratic.
  if (!same_record) state.components[component.id] = std::move(built);
  const InstallOutcome& outcome = placed->outcome;
  if (outcome.files_placed > 0 || !outcome.kept_edits.empty() || deleted) {
    if (MaybeFileError fail = save_install_state(state, install_dir)) return err(fail->text());
  }
  return outcome;
}

MaybeError check_release_aliases(const InstallFolder& install, const std::vector<Component>& components,
                                 const ReleaseFiles& release, const InstallState& state) {
  const std::vector<OwnPattern> own = own_install_patterns(platform::current_exe_path());
  for (const Component& c : components)
    if (MaybeError refused = check_aliases_of(install.tree(), install.path(), c, release, state, own)) return refused;
  return std::nullopt;
}

ReplaceOps real_replace_ops() {
  ReplaceOps ops;
  // One attempt each: replace_with_retry keeps the waits.
  ops.rename = [](const OwnedTree& from_tree, const fs::path& from, const OwnedTree& to_tree, const fs::path& to) {
    return to_tree.rename_from(from_tree, from, to, platform::Replace::Yes, platform::InUse::Fail);
  };
  ops.copy = [](const OwnedTree& from_tree, const fs::path& from, const OwnedTree& to_tree, const fs::path& to) {
    return to_tree.copy_file_from(from_tree, from, to, platform::Replace::Yes, {}, platform::InUse::Fail);
  };
  ops.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  ops.holders = [](const fs::path& file) { return holder_queries().programs_holding(file); };
  return ops;
}

MaybeError replace_with_retry(const OwnedTree& from_tree, const fs::path& source, const OwnedTree& to_tree,
                              const fs::path& destination, const std::string& shown) {
  static const ReplaceOps ops = real_replace_ops();
  return replace_with_retry(from_tree, source, to_tree, destination, shown, ops);
}

MaybeError replace_with_retry(const OwnedTree& from_tree, const fs::path& source, const OwnedTree& to_tree,
                              const fs::path& destination, const std::string& shown, const ReplaceOps& ops) {
  if (destination.has_parent_path()) {
    if (MaybeFileError e = to_tree.make_folders(destination.parent_path())) return e->text();
  }
  // The platform's schedule, kept here attempt by attempt (rename, then copy) so that the
  // holders can be named after the last.
  constexpr int attempts = std::size(platform::IN_USE_WAITS) + 1;
  for (int attempt = 1;; attempt++) {
    if (!ops.rename(from_tree, source, to_tree, destination)) return std::nullopt;
    MaybeFileError copy_err = ops.copy(from_tree, source, to_tree, destination);
    if (!copy_err) return std::nullopt;
    const std::string& text = copy_err->reason;
    if (!platform::is_in_use_error(copy_err->code)) return path_text(to_tree.path(destination)) + ": " + text;
    if (attempt < attempts) {
      ops.sleep(platform::IN_USE_WAITS[attempt - 1]);
      continue;
    }
    std::vector<std::string> holders = ops.holders(to_tree.path(destination));
    if (!holders.empty()) {
      return "Couldn't replace " + shown + " because " + join_texts(holders, " and ") +
             " still has it open. Close it (or restart your PC), then press Update again.";
    }
    return "Couldn't replace " + shown + ": another program has it open (" + text +
           "). Close Nightreign (check Task Manager's Details tab for nightreign.exe) or restart your PC, then "
           "press Update again.";
  }
}

void apply_aliases(const fs::path& install_dir, const std::vector<Alias>& aliases) {
  Result<OwnedTree, FileError> tree = OwnedTree::open(install_dir);
  if (tree) link_aliases(*tree, install_dir, aliases);
}

}  // namespace orv
