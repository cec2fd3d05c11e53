#include "platform/fs_ops.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/fd.h"

namespace orv::platform {

using posix::Fd;
using posix::last_error;

namespace {

constexpr std::uint64_t kUnixEpochIn1601 = 116444736000000000ULL;  // 100-ns steps

// Hands what is left of `fd` to `piece` in pieces of 64 KiB, until the end or the first
// error (a `piece` that returns false ends it too, with no error). On the heap: a
// thread_local buffer would be zeroed for every thread of every run, the process's first
// included, whether it reads a file or not.
std::error_code read_pieces(int fd, const std::function<bool(const char*, std::size_t)>& piece) {
  std::vector<char> buffer(1 << 16);
  char* const buf = buffer.data();
  for (;;) {
    ssize_t n = ::read(fd, buf, buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0 || !piece(buf, static_cast<std::size_t>(n))) return {};
  }
}

}  // namespace

std::error_code read_file_pieces(const fs::path& file, const std::function<void(const char*, std::size_t)>& piece) {
  Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return last_error();
  return read_pieces(in.get(), [&piece](const char* p, std::size_t n) {
    piece(p, n);
    return true;
  });
}

bool file_names_ignore_case() { return false; }

bool is_os_error(const std::error_code& ec) {
  return ec && (ec.category() == std::system_category() || ec.category() == std::generic_category());
}

bool is_in_use_error(const std::error_code& ec) {
  if (!is_os_error(ec)) return false;
  switch (ec.value()) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY: return true;
    default: return false;
  }
}

std::string os_error_text(const std::error_code& ec) { return ec.message(); }

std::error_code access_denied_error() { return std::error_code(EACCES, std::system_category()); }

std::optional<std::uint64_t> file_write_time(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::int64_t steps = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
  return static_cast<std::uint64_t>(steps + static_cast<std::int64_t>(kUnixEpochIn1601));
}

std::uint64_t system_time_now() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto steps = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  return static_cast<std::uint64_t>(steps) + kUnixEpochIn1601;
}

std::uint64_t system_time_precise() { return system_time_now(); }

std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> out;
  while (const dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {  // some file systems leave it to a stat
      struct stat st {};
      if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
    }
    EntryKind kind = type == DT_REG   ? EntryKind::File
                     : type == DT_DIR ? EntryKind::Folder
                     : type == DT_LNK ? EntryKind::Link
                                      : EntryKind::Other;
    out.push_back({fs::path(std::string(name)), kind});
  }
  ::closedir(dir);
  return out;
}

FolderStats::FolderStats(const fs::path& folder)
    : folder_(folder), handle_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderStats::~FolderStats() {
  for (auto& [name, fd] : below_)
    if (fd >= 0) ::close(fd);
  if (handle_ >= 0) ::close(handle_);
}

namespace {

// The part of `file` below `folder`, when `file` lies there by its text.
const char* below(const std::string& folder, const std::string& file) {
  if (folder.empty() || file.size() <= folder.size() || file.compare(0, folder.size(), folder) != 0) return nullptr;
  std::size_t at = folder.size();
  if (folder.back() != '/') {
    if (file[at] != '/') return nullptr;
    ++at;
  }
  while (at < file.size() && file[at] == '/') ++at;
  return at < file.size() ? file.c_str() + at : nullptr;
}

// Handles kept open at most; files in further folders are asked from the top one.
constexpr std::size_t KEPT_FOLDERS = 256;

}  // namespace

int FolderStats::folder_handle(std::string_view sub) const {
  if (sub.empty()) return handle_;
  if (auto it = below_.find(sub); it != below_.end()) return it->second;
  if (below_.size() >= KEPT_FOLDERS) return -1;
  const std::string name(sub);
  const int fd = ::openat(handle_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  below_.emplace(name, fd);
  return fd;
}

bool FolderStats::ask(const fs::path& file, std::uint64_t& size, bool& regular) const {
  const char* rest = handle_ >= 0 ? below(folder_.native(), file.native()) : nullptr;
  if (rest) return ask_below(rest, size, regular);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  regular = S_ISREG(st.st_mode);
  return true;
}

bool FolderStats::ask_below(const char* rest, std::uint64_t& size, bool& regular) const {
  struct stat st {};
  // In its own folder: the name is all the system has to look up.
  std::string_view tail(rest);
  const std::size_t slash = tail.rfind('/');
  const int dir = slash == std::string_view::npos ? handle_ : folder_handle(tail.substr(0, slash));
  const int rc = dir >= 0 && slash != std::string_view::npos ? ::fstatat(dir, rest + slash + 1, &st, 0)
                                                             : ::fstatat(handle_, rest, &st, 0);
  if (rc != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  regular = S_ISREG(st.st_mode);
  return true;
}

std::optional<std::uint64_t> FolderStats::regular_file_size(const fs::path& file) const {
  std::uint64_t size = 0;
  bool regular = false;
  if (!ask(file, size, regular) || !regular) return std::nullopt;
  return size;
}

bool FolderStats::exists(const fs::path& file) const {
  std::uint64_t size = 0;
  bool regular = false;
  return ask(file, size, regular);
}

std::optional<std::uint64_t> FolderStats::regular_file_size_below(const std::string& relative) const {
  if (handle_ < 0) return regular_file_size(folder_ / fs::path(relative));
  std::uint64_t size = 0;
  bool regular = false;
  if (!ask_below(relative.c_str(), size, regular) || !regular) return std::nullopt;
  return size;
}

bool FolderStats::exists_below(const std::string& relative) const {
  if (handle_ < 0) return exists(folder_ / fs::path(relative));
  std::uint64_t size = 0;
  bool regular = false;
  return ask_below(relative.c_str(), size, regular);
}

std::vector<fs::path> split_search_path(std::string_view list) {
  std::vector<fs::path> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) out.emplace_back(std::string(list.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

}  // namespace orv::platform
