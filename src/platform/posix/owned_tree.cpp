#include "platform/owned_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/utf8.h"
#include "platform/fs_ops.h"
#include "platform/posix/fd.h"

namespace orv::platform {

using posix::Fd;

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FileError error_at(const fs::path& path, int code) {
  const std::error_code ec(code, std::system_category());
  return FileError{path, os_error_text(ec), ec};
}

// Every flush and every removal of a name goes through these two (every rename through
// rename_in), which tell the watch of owned_tree.h first.
int sync_to_disk(int fd, const fs::path& path) {
  detail::tree_step(TreeStep::Flush, path);
  return ::fsync(fd);
}
int unlink_name(int dir, const std::string& name, int flags, const fs::path& path) {
  detail::tree_step(TreeStep::Remove, path);
  return ::unlinkat(dir, name.c_str(), flags);
}

// What open_read says of an entry that is neither a regular file nor a folder.
FileError not_a_file(const fs::path& path, mode_t mode) {
  const char* what = S_ISFIFO(mode) ? "a named pipe" : S_ISSOCK(mode) ? "a socket" : "a device";
  return FileError{path, std::string(what) + ", not a regular file; it was not read",
                   std::make_error_code(std::errc::invalid_argument)};
}

// A stat time in 100-nanosecond steps since 1601-01-01 UTC.
std::uint64_t file_time_of(const struct timespec& t) {
  constexpr std::int64_t UNIX_EPOCH_IN_1601 = 116444736000000000LL;
  const std::int64_t steps = static_cast<std::int64_t>(t.tv_sec) * 10000000 + t.tv_nsec / 100 + UNIX_EPOCH_IN_1601;
  return steps < 0 ? 0 : static_cast<std::uint64_t>(steps);
}

// The parts of a relative path, empty ones (a doubled or trailing separator) left out.
std::vector<std::string> parts_of(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const fs::path& part : relative)
    if (!part.empty()) parts.push_back(part.native());
  return parts;
}

// A folder reached by a walk, open for as long as the record lives.
struct Folder {
  Fd fd;
  fs::path path;  // for messages
};

// What stopped a walk: the path it reached and the errno.
struct WalkError {
  fs::path path;
  int code = 0;
  FileError error() const { return error_at(path, code); }
  // Nothing there: a part on the way is missing or is not a folder.
  bool nothing_there() const { return code == ENOENT || code == ENOTDIR; }
};

// Opens the folder `name` inside `dir` without following a link, making it first when
// `create` and it is missing. The errno of the failure, or 0.
int open_folder_in(int dir, const std::string& name, bool create, Fd& out) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(dir, name.c_str(), FOLDER_FLAGS);
    if (fd >= 0) {
      out = Fd(fd);
      return 0;
    }
    const int e = errno;
    if (e == ENOTDIR) {
      // O_DIRECTORY answers a link with ENOTDIR, as it does a file; a link is not "nothing
      // there" but a way out of the tree.
      struct stat st {};
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
    }
    if (e != ENOENT || !create) return e;
    if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  return ENOENT;
}

// Walks `parts[0, count)` from the tree's folder `root`, one part at a time.
Result<Folder, WalkError> walk_parts(int root, const fs::path& root_path, const std::vector<std::string>& parts,
                                     std::size_t count, bool create) {
  Folder at;
  at.path = root_path;
  at.fd = Fd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (at.fd.get() < 0) return WalkError{root_path, errno};
  for (std::size_t i = 0; i < count; ++i) {
    at.path /= parts[i];
    Fd next;
    if (const int e = open_folder_in(at.fd.get(), parts[i], create, next)) return WalkError{at.path, e};
    at.fd = std::move(next);
  }
  return at;
}

// The names inside an open folder, without "." and "..".
std::vector<std::string> names_in(int dir_fd, int& error) {
  std::vector<std::string> out;
  const int dup_fd = ::dup(dir_fd);
  if (dup_fd < 0) {
    error = errno;
    return out;
  }
  DIR* d = ::fdopendir(dup_fd);
  if (!d) {
    error = errno;
    ::close(dup_fd);
    return out;
  }
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0) error = errno;
  ::closedir(d);
  return out;
}

// Empties the folder open as `dir`: each entry looked at without following it, each
// sub-folder opened with O_NOFOLLOW, so a folder swapped for a link meanwhile is refused
// rather than entered. The first error is kept with the path it happened on.
void remove_children(int dir, const fs::path& path, MaybeFileError& first) {
  int listed = 0;
  const std::vector<std::string> names = names_in(dir, listed);
  if (listed && !first) first = error_at(path, listed);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT && !first) first = error_at(path / name, errno);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      Fd sub(::openat(dir, name.c_str(), FOLDER_FLAGS));
      if (sub.get() < 0) {
        if (!first) first = error_at(path / name, errno);
        continue;
      }
      remove_children(sub.get(), path / name, first);
      if (unlink_name(dir, name, AT_REMOVEDIR, path / name) != 0 && errno != ENOENT && !first)
        first = error_at(path / name, errno);
    } else if (unlink_name(dir, name, 0, path / name) != 0 && errno != ENOENT && !first) {
      first = error_at(path / name, errno);
    }
  }
}

// Renames `from_name` in `from_dir` to `to_name` in `to_dir`; without `replace` the rename
// fails when the target exists. While another program holds the target (EBUSY, ETXTBSY and
// the like) it is tried again after each of IN_USE_WAITS, unless InUse::Fail. The errno of
// the failure, or 0.
int rename_in(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name,
              const fs::path& to_path, Replace replace, InUse in_use = InUse::Wait) {
  detail::tree_step(TreeStep::Rename, to_path);
  auto once = [&]() -> int {
    if (replace == Replace::Yes)
      return ::renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) == 0 ? 0 : errno;
    if (::renameat2(from_dir, from_name.c_str(), to_dir, to_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat st {};
    if (::fstatat(to_dir, to_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) == 0 ? 0 : errno;
  };
  int e = once();
  if (in_use == InUse::Fail) return e;
  for (const std::chrono::milliseconds pause : IN_USE_WAITS) {
    if (e == 0 || !is_in_use_error(std::error_code(e, std::system_category()))) return e;
    struct stat st {};
    // A folder in the way will go on being in the way.
    if (::fstatat(to_dir, to_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return e;
    std::this_thread::sleep_for(pause);
    e = once();
  }
  return e;
}

// The permission bits a new file takes over from the regular file it replaces: those of a
// writable one (a settings file the player keeps private stays private, an executable stays
// executable); none for a missing or read-only one, so the defaults stay and the file can
// always be renamed over it.
std::optional<mode_t> kept_mode(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!(st.st_mode & S_IWUSR)) return std::nullopt;
  return st.st_mode & 07777;
}

}  // namespace

// ------------------------------------------------------------------------------ TreeFile

struct TreeFile::Impl {
  Fd file;
  Folder folder;          // where the file lives
  std::string name;       // its name there (the target, for a new file)
  std::string temporary;  // a new file's name until commit; empty when created under its own name or read
  fs::path path;          // folder.path / name
  bool is_new = false;    // created by the tree: removed when it is let go uncommitted
  bool done = false;      // committed
  bool own = false;       // made in a private tree, for the owner alone: takes over no permission bits

  // The name the file has now.
  const std::string& current() const { return temporary.empty() ? name : temporary; }
  fs::path current_path() const { return folder.path / current(); }

  ~Impl() {
    if (is_new && !done) {
      file = Fd();
      unlink_name(folder.fd.get(), current(), 0, current_path());
    }
  }
};

TreeFile::TreeFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TreeFile::TreeFile(TreeFile&&) noexcept = default;
TreeFile& TreeFile::operator=(TreeFile&&) noexcept = default;
TreeFile::~TreeFile() = default;

const fs::path& TreeFile::path() const { return impl_->path; }

MaybeFileError TreeFile::write(const char* data, std::size_t size) {
  if (!posix::write_all(impl_->file.get(), data, size)) return error_at(impl_->path, errno);
  return std::nullopt;
}

Result<std::size_t, FileError> TreeFile::read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(impl_->file.get(), data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return error_at(impl_->path, errno);
  }
}

MaybeFileError TreeFile::seek(std::int64_t offset, int origin) {
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (::lseek(impl_->file.get(), static_cast<off_t>(offset), whence) < 0) return error_at(impl_->path, errno);
  return std::nullopt;
}

std::uint64_t TreeFile::tell() const {
  const off_t at = ::lseek(impl_->file.get(), 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

Result<std::size_t, FileError> TreeFile::read_at(std::uint64_t offset, char* data, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(impl_->file.get(), data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return error_at(impl_->path, errno);
  }
}

Result<std::uint64_t, FileError> TreeFile::size() const {
  struct stat st {};
  if (::fstat(impl_->file.get(), &st) != 0) return error_at(impl_->path, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

MaybeFileError TreeFile::commit(bool flush) {
  Impl& f = *impl_;
  if (f.done || !f.is_new) return std::nullopt;
  const int dir = f.folder.fd.get();
  if (!f.temporary.empty() && !f.own)
    if (std::optional<mode_t> mode = kept_mode(dir, f.name)) ::fchmod(f.file.get(), *mode);
  if (flush && sync_to_disk(f.file.get(), f.current_path()) != 0) return error_at(f.current_path(), errno);
  if (::close(f.file.release()) != 0) return error_at(f.current_path(), errno);
  if (!f.temporary.empty())
    if (const int e = rename_in(dir, f.temporary, dir, f.name, f.path, Replace::Yes)) return error_at(f.path, e);
  f.done = true;
  return std::nullopt;
}

// ------------------------------------------------------------------------------ OwnedTree

struct OwnedTree::Impl {
  fs::path root;
  Fd fd;
  mode_t file_mode = 0666;  // of the files it creates, before the umask: 0600 in a private tree

  // The folder that holds the last part of `relative`, and that part's name.
  Result<std::pair<Folder, std::string>, WalkError> parent_of(const fs::path& relative) const {
    if (!is_tree_relative(relative)) return WalkError{root / relative, EINVAL};
    std::vector<std::string> parts = parts_of(relative);
    Result<Folder, WalkError> folder = walk_parts(fd.get(), root, parts, parts.size() - 1, false);
    if (!folder) return folder.error();
    return std::pair<Folder, std::string>(std::move(*folder), std::move(parts.back()));
  }
  // The folder `relative` itself.
  Result<Folder, WalkError> folder(const fs::path& relative, bool create) const {
    if (!is_tree_relative(relative)) return WalkError{root / relative, EINVAL};
    const std::vector<std::string> parts = parts_of(relative);
    return walk_parts(fd.get(), root, parts, parts.size(), create);
  }
  // A new TreeFile's record in the folder that holds `relative`.
  Result<std::unique_ptr<TreeFile::Impl>, FileError> file_record(const fs::path& relative) const {
    auto parent = parent_of(relative);
    if (!parent) return parent.error().error();
    auto impl = std::make_unique<TreeFile::Impl>();
    impl->folder = std::move(parent->first);
    impl->name = std::move(parent->second);
    impl->path = impl->folder.path / impl->name;
    return impl;
  }
};

namespace {

// A rename from an entry of one tree to a name in another (or the same).
MaybeFileError rename_between(const OwnedTree::Impl& from_tree, const OwnedTree::Impl& to_tree, const fs::path& from,
                              const fs::path& to, Replace replace, InUse in_use) {
  auto source = from_tree.parent_of(from);
  if (!source) return source.error().error();
  auto target = to_tree.parent_of(to);
  if (!target) return target.error().error();
  const auto& [from_dir, from_name] = *source;
  const auto& [to_dir, to_name] = *target;
  if (const int e =
          rename_in(from_dir.fd.get(), from_name, to_dir.fd.get(), to_name, to_dir.path / to_name, replace, in_use)) {
    // The error names the source when it is that one that is missing.
    struct stat st {};
    const bool source_gone = ::fstatat(from_dir.fd.get(), from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    return error_at(source_gone ? from_dir.path / from_name : to_dir.path / to_name, e);
  }
  return std::nullopt;
}

}  // namespace

OwnedTree::OwnedTree(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OwnedTree::OwnedTree(OwnedTree&&) noexcept = default;
OwnedTree& OwnedTree::operator=(OwnedTree&&) noexcept = default;
OwnedTree::~OwnedTree() = default;

Result<OwnedTree, FileError> OwnedTree::open(const fs::path& root) {
  // The caller trusts the folder as it is named, so a link on the way to it is followed.
  Fd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return error_at(root, errno);
  auto impl = std::make_unique<Impl>();
  impl->root = root;
  impl->fd = std::move(fd);
  return OwnedTree(std::move(impl));
}

Result<OwnedTree, FileError> OwnedTree::open_private(const fs::path& root) {
  Result<OwnedTree, FileError> tree = open(root);
  if (tree) tree->impl_->file_mode = 0600;
  return tree;
}

Result<OwnedTree, FileError> OwnedTree::open_or_create(const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return FileError{root, os_error_text(ec), ec};
  return open(root);
}

const fs::path& OwnedTree::root() const { return impl_->root; }
fs::path OwnedTree::path(const fs::path& relative) const { return impl_->root / relative; }

Result<OwnedTree, FileError> OwnedTree::subtree(const fs::path& relative, bool create) const {
  Result<Folder, WalkError> folder = impl_->folder(relative, create);
  if (!folder) return folder.error().error();
  auto impl = std::make_unique<Impl>();
  impl->root = std::move(folder->path);
  impl->fd = std::move(folder->fd);
  impl->file_mode = impl_->file_mode;
  return OwnedTree(std::move(impl));
}

Result<std::optional<EntryInfo>, FileError> OwnedTree::entry(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) {
    if (parent.error().nothing_there()) return std::optional<EntryInfo>();
    return parent.error().error();
  }
  const auto& [folder, name] = *parent;
  struct stat st {};
  if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<EntryInfo>();
    return error_at(folder.path / name, errno);
  }
  EntryInfo info;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.write_time = file_time_of(st.st_mtim);
  if (S_ISLNK(st.st_mode)) {
    info.kind = EntryKind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::Folder;
    info.size = 0;
  } else if (!S_ISREG(st.st_mode)) {
    info.kind = EntryKind::Other;
  }
  return std::optional<EntryInfo>(info);
}

MaybeFileError OwnedTree::make_folders(const fs::path& relative) const {
  Result<Folder, WalkError> folder = impl_->folder(relative, true);
  if (!folder) return folder.error().error();
  return std::nullopt;
}

MaybeFileError OwnedTree::write_file(const fs::path& relative, std::string_view bytes, std::string_view suffix) const {
  Result<TreeFile, FileError> file = create_file(relative, suffix);
  if (!file) return file.error();
  if (MaybeFileError e = file->write(bytes.data(), bytes.size())) return e;
  return file->commit();
}

Result<TreeFile, FileError> OwnedTree::create_file(const fs::path& relative, std::string_view suffix) const {
  auto record = impl_->file_record(relative);
  if (!record) return record.error();
  std::unique_ptr<TreeFile::Impl> f = std::move(*record);
  f->temporary = f->name + std::string(suffix);
  const int dir = f->folder.fd.get();
  // What holds the temporary name (a leftover, a link) goes as a name; a folder there stays
  // and the creation below names it.
  unlink_name(dir, f->temporary, 0, f->current_path());
  // O_EXCL: nothing already under the name, a link included, is ever opened.
  const int fd = ::openat(dir, f->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, impl_->file_mode);
  if (fd < 0) return error_at(f->current_path(), errno);
  f->file = Fd(fd);
  f->is_new = true;
  f->own = impl_->file_mode != 0666;
  return TreeFile(std::move(f));
}

Result<TreeFile, FileError> OwnedTree::create_new(const fs::path& relative) const {
  auto record = impl_->file_record(relative);
  if (!record) return record.error();
  std::unique_ptr<TreeFile::Impl> f = std::move(*record);
  const int fd = ::openat(f->folder.fd.get(), f->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, impl_->file_mode);
  if (fd < 0) return error_at(f->path, errno);
  f->file = Fd(fd);
  f->is_new = true;
  return TreeFile(std::move(f));
}

Result<TreeFile, FileError> OwnedTree::open_read(const fs::path& relative) const {
  auto record = impl_->file_record(relative);
  if (!record) return record.error();
  std::unique_ptr<TreeFile::Impl> f = std::move(*record);
  // O_NONBLOCK keeps a named pipe from hanging the open; it changes nothing for files.
  const int fd = ::openat(f->folder.fd.get(), f->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error_at(f->path, errno);
  f->file = Fd(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return error_at(f->path, errno);
  if (S_ISDIR(st.st_mode)) return error_at(f->path, EISDIR);
  if (!S_ISREG(st.st_mode)) return not_a_file(f->path, st.st_mode);
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return error_at(f->path, errno);
  return TreeFile(std::move(f));
}

Result<std::vector<FolderEntry>, FileError> OwnedTree::list(const fs::path& relative) const {
  Result<Folder, WalkError> folder =
      relative.empty() ? walk_parts(impl_->fd.get(), impl_->root, {}, 0, false) : impl_->folder(relative, false);
  if (!folder) return folder.error().error();
  const int dup_fd = ::fcntl(folder->fd.get(), F_DUPFD_CLOEXEC, 0);
  if (dup_fd < 0) return error_at(folder->path, errno);
  DIR* dir = ::fdopendir(dup_fd);
  if (!dir) {
    const int e = errno;
    ::close(dup_fd);
    return error_at(folder->path, e);
  }
  std::vector<FolderEntry> out;
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {  // some file systems leave it to a stat
      struct stat st {};
      if (::fstatat(folder->fd.get(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
    }
    const EntryKind kind = type == DT_REG   ? EntryKind::File
                           : type == DT_DIR ? EntryKind::Folder
                           : type == DT_LNK ? EntryKind::Link
                                            : EntryKind::Other;
    out.push_back({fs::path(std::string(name)), kind});
    errno = 0;
  }
  const int e = errno;
  ::closedir(dir);
  if (e != 0) return error_at(folder->path, e);
  return out;
}

MaybeFileError OwnedTree::rename(const fs::path& from, const fs::path& to, Replace replace, InUse in_use) const {
  return rename_from(*this, from, to, replace, in_use);
}

MaybeFileError OwnedTree::rename_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to,
                                      Replace replace, InUse in_use) const {
  return rename_between(*from_tree.impl_, *impl_, from, to, replace, in_use);
}

MaybeFileError OwnedTree::copy_file_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to,
                                         Replace replace, const std::function<void(const char*, std::size_t)>& on_piece,
                                         InUse in_use) const {
  Result<TreeFile, FileError> in = from_tree.open_read(from);
  if (!in) return in.error();
  struct stat st {};
  if (::fstat(in->impl_->file.get(), &st) != 0) return error_at(in->path(), errno);
  Result<TreeFile, FileError> out = create_file(to, COPY_SUFFIX);
  if (!out) return out.error();
  TreeFile::Impl& o = *out->impl_;
  // A buffer the size of the file up to 1 MiB: a small file costs no large allocation.
  std::vector<char> buffer(std::clamp<std::size_t>(static_cast<std::size_t>(st.st_size), 4096, 1 << 20));
  for (;;) {
    Result<std::size_t, FileError> got = in->read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) break;
    if (on_piece) on_piece(buffer.data(), *got);
    if (!posix::write_all(o.file.get(), buffer.data(), *got)) return error_at(o.path, errno);
  }
  // The copy keeps the source's permission bits, not those of what it replaces.
  if (::fchmod(o.file.get(), st.st_mode & 07777) != 0) return error_at(o.current_path(), errno);
  if (sync_to_disk(o.file.get(), o.current_path()) != 0) return error_at(o.path, errno);
  if (::close(o.file.release()) != 0) return error_at(o.path, errno);
  if (const int e = rename_in(o.folder.fd.get(), o.temporary, o.folder.fd.get(), o.name, o.path, replace, in_use))
    return error_at(o.path, e);
  o.done = true;
  return std::nullopt;
}

MaybeFileError OwnedTree::copy_permissions_from(const OwnedTree& from_tree, const fs::path& from,
                                                const fs::path& to) const {
  Result<TreeFile, FileError> source = from_tree.open_read(from);
  if (!source) return source.error();
  struct stat st {};
  if (::fstat(source->impl_->file.get(), &st) != 0) return error_at(source->path(), errno);
  // The target is opened as itself for the change, so a link there is refused, not followed.
  Result<TreeFile, FileError> target = open_read(to);
  if (!target) return target.error();
  if (::fchmod(target->impl_->file.get(), st.st_mode & 07777) != 0) return error_at(target->path(), errno);
  return std::nullopt;
}

MaybeFileError OwnedTree::copy_link_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to) const {
  auto source = from_tree.impl_->parent_of(from);
  if (!source) return source.error().error();
  auto target = impl_->parent_of(to);
  if (!target) return target.error().error();
  const auto& [from_dir, from_name] = *source;
  const auto& [to_dir, to_name] = *target;
  std::string content(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(from_dir.fd.get(), from_name.c_str(), content.data(), content.size());
    if (n < 0) return error_at(from_dir.path / from_name, errno);
    if (static_cast<std::size_t>(n) < content.size()) {
      content.resize(static_cast<std::size_t>(n));
      break;
    }
    content.resize(content.size() * 2);
  }
  if (::symlinkat(content.c_str(), to_dir.fd.get(), to_name.c_str()) != 0)
    return error_at(to_dir.path / to_name, errno);
  return std::nullopt;
}

MaybeFileError OwnedTree::hard_link(const fs::path& target, const fs::path& link) const {
  auto existing = impl_->parent_of(target);
  if (!existing) return existing.error().error();
  auto made = impl_->parent_of(link);
  if (!made) return made.error().error();
  // No AT_SYMLINK_FOLLOW: a link at `target` is linked as itself, never what it leads to.
  if (::linkat(existing->first.fd.get(), existing->second.c_str(), made->first.fd.get(), made->second.c_str(), 0) != 0)
    return error_at(made->first.path / made->second, errno);
  return std::nullopt;
}

MaybeFileError OwnedTree::remove(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) {
    if (parent.error().nothing_there()) return std::nullopt;
    return parent.error().error();
  }
  const auto& [folder, name] = *parent;
  if (unlink_name(folder.fd.get(), name, 0, folder.path / name) != 0 && errno != ENOENT)
    return error_at(folder.path / name, errno);
  return std::nullopt;
}

MaybeFileError OwnedTree::remove_tree(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) {
    if (parent.error().nothing_there()) return std::nullopt;
    return parent.error().error();
  }
  const auto& [folder, name] = *parent;
  const int dir = folder.fd.get();
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? MaybeFileError() : error_at(folder.path / name, errno);
  if (!S_ISDIR(st.st_mode)) {
    if (unlink_name(dir, name, 0, folder.path / name) != 0 && errno != ENOENT)
      return error_at(folder.path / name, errno);
    return std::nullopt;
  }
  MaybeFileError first;
  {
    Fd sub(::openat(dir, name.c_str(), FOLDER_FLAGS));
    if (sub.get() < 0) return error_at(folder.path / name, errno);
    remove_children(sub.get(), folder.path / name, first);
  }
  if (unlink_name(dir, name, AT_REMOVEDIR, folder.path / name) != 0 && errno != ENOENT && !first)
    first = error_at(folder.path / name, errno);
  return first;
}

MaybeFileError OwnedTree::remove_empty_folder(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) return parent.error().error();
  const auto& [folder, name] = *parent;
  struct stat st {};
  if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return error_at(folder.path / name, errno);
  if (!S_ISDIR(st.st_mode)) return error_at(folder.path / name, ENOTDIR);
  if (unlink_name(folder.fd.get(), name, AT_REMOVEDIR, folder.path / name) != 0)
    return error_at(folder.path / name, errno);
  return std::nullopt;
}

MaybeFileError OwnedTree::set_write_time(const fs::path& relative, std::uint64_t time) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) return parent.error().error();
  const auto& [folder, name] = *parent;
  constexpr std::int64_t UNIX_EPOCH_IN_1601 = 116444736000000000LL;  // 100-ns steps
  const std::int64_t steps = static_cast<std::int64_t>(time) - UNIX_EPOCH_IN_1601;
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = steps / 10000000;
  ts[1].tv_nsec = (steps % 10000000) * 100;
  if (ts[1].tv_nsec < 0) {
    ts[1].tv_nsec += 1000000000;
    ts[1].tv_sec -= 1;
  }
  if (::utimensat(folder.fd.get(), name.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
    return error_at(folder.path / name, errno);
  return std::nullopt;
}

MaybeFileError OwnedTree::with_folder_of(
    const fs::path& relative, const std::function<MaybeFileError(long long folder, const fs::path& name)>& use) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) return parent.error().error();
  return use(parent->first.fd.get(), fs::path(parent->second));
}

}  // namespace orv::platform
