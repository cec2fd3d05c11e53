#include "platform/owned_tree.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>
#include <winioctl.h>

#include "platform/fs_ops.h"
#include "platform/win32/reparse.h"
#include "platform/win32/system_path.h"

// ntdll's: the status code behind the thread's last error (winternl.h lacks it).
extern "C" LONG NTAPI RtlGetLastNtStatus(void);

namespace orv::platform {

// Windows has no call relative to an open folder that every version and Wine take alike, so
// the tree walks by handles: each folder on the way is opened as itself
// (FILE_FLAG_OPEN_REPARSE_POINT), refused when it is a name surrogate, and held without
// FILE_SHARE_DELETE while the change is made, so that no part of the way can be renamed,
// removed or swapped for a link until it is done. The change itself is then made by the
// whole path, which can only lead through the folders held. Every path goes to the system in
// its extended form (win::system_path), so a name deep in the install is not cut off at 260
// characters.

namespace {

FileError error_at(const fs::path& path, DWORD code) {
  const std::error_code ec(static_cast<int>(code), std::system_category());
  return FileError{path, os_error_text(ec), ec};
}
FileError last_error_at(const fs::path& path) { return error_at(path, ::GetLastError()); }

bool is_not_found(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Whether the system's not-found answer `code` for `path` says that nothing is there, rather
// than that it could not reach the name (windows_not_found_is_absent); `folder_known`: the
// folder that holds it is held.
bool absent(DWORD code, const fs::path& path, bool folder_known) {
  const std::wstring asked = win::system_path(path);
  return windows_not_found_is_absent(code, asked.size(), asked.rfind(L"\\\\?\\", 0) == 0, folder_known);
}

// The system's words for a link where a folder of the tree belongs.
constexpr DWORD LINK_ON_THE_WAY = ERROR_CANT_RESOLVE_FILENAME;
// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw's headers lack: a folder where a file's name is removed.
constexpr DWORD DIRECTORY_NOT_SUPPORTED = 336;

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { close(); }
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      h_ = other.release();
    }
    return *this;
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes it now; false (the system's error set) when closing failed.
  bool close() {
    if (!ok()) return true;
    return ::CloseHandle(release()) != FALSE;
  }

 private:
  HANDLE h_;
};

// What an open handle is, read from the handle itself.
struct HandleInfo {
  EntryKind kind = EntryKind::File;
  DWORD attributes = 0;
};
bool handle_info(HANDLE h, HandleInfo& out) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) return false;
  out.attributes = info.FileAttributes;
  out.kind = windows_entry_kind(info.FileAttributes, info.ReparseTag);
  return true;
}

// Opens an entry as itself, never what a link there leads to. FILE_TRAVERSE (a folder) or
// FILE_READ_ATTRIBUTES alone would not take part in sharing at all, so a held folder asks
// for traversal, which does.
Handle open_entry(const fs::path& path, DWORD access, DWORD share) {
  return Handle(::CreateFileW(win::system_path(path).c_str(), access | SYNCHRONIZE, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}
constexpr DWORD HOLD_ACCESS = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr DWORD HOLD_SHARE = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The folders on the way, held for as long as the record lives.
struct Held {
  std::vector<Handle> folders;
  fs::path path;  // the last folder held (the tree's own when none is)
};

struct WalkError {
  fs::path path;
  DWORD code = 0;
  bool folder_known = false;  // the folder holding `path` was held
  FileError error() const { return error_at(path, code); }
  bool nothing_there() const { return absent(code, path, folder_known) || code == ERROR_DIRECTORY; }
};

// Opens and holds the folder `path`, making it first when `create` and it is missing.
std::optional<WalkError> hold_folder(const fs::path& path, bool create, Held& held) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Handle h = open_entry(path, HOLD_ACCESS, HOLD_SHARE);
    if (!h.ok()) {
      const DWORD code = ::GetLastError();
      if (!is_not_found(code) || !create || attempt > 0) return WalkError{path, code, !held.folders.empty()};
      if (!::CreateDirectoryW(win::system_path(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return WalkError{path, ::GetLastError()};
      continue;
    }
    HandleInfo info;
    if (!handle_info(h.get(), info)) return WalkError{path, ::GetLastError()};
    if (info.kind == EntryKind::Link) return WalkError{path, LINK_ON_THE_WAY};
    if (info.kind != EntryKind::Folder) return WalkError{path, ERROR_DIRECTORY};
    held.folders.push_back(std::move(h));
    held.path = path;
    return std::nullopt;
  }
  return WalkError{path, ERROR_PATH_NOT_FOUND};
}

// The parts of a relative path, empty ones (a doubled or trailing separator) left out.
std::vector<fs::path> parts_of(const fs::path& relative) {
  std::vector<fs::path> parts;
  for (const fs::path& part : relative)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Takes the read-only mark off a file about to be replaced, which Windows refuses to rename
// onto or copy over; the attributes to put back should the replacement fail.
std::optional<DWORD> make_replaceable(const fs::path& file) {
  const DWORD a = ::GetFileAttributesW(win::system_path(file).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const std::optional<std::uint32_t> writable = windows_attributes_for_replacing(a);
  if (!writable || !::SetFileAttributesW(win::system_path(file).c_str(), *writable)) return std::nullopt;
  return a;
}

// Every flush of a new file goes through this, which tells the watch of owned_tree.h first (as
// rename_path and remove_entry do for every rename and removal).
bool flush_to_disk(HANDLE file, const fs::path& path) {
  detail::tree_step(TreeStep::Flush, path);
  return ::FlushFileBuffers(file);
}

// Renames `from` to `to` (replacing a file there when asked, never copying across volumes),
// trying again after each of IN_USE_WAITS while another program holds one of them, unless
// InUse::Fail. The system's error code, or 0.
DWORD rename_path(const fs::path& from, const fs::path& to, Replace replace, InUse in_use = InUse::Wait) {
  detail::tree_step(TreeStep::Rename, to);
  auto once = [&]() -> DWORD {
    const std::optional<DWORD> before = replace == Replace::Yes ? make_replaceable(to) : std::nullopt;
    if (::MoveFileExW(win::system_path(from).c_str(), win::system_path(to).c_str(),
                      replace == Replace::Yes ? MOVEFILE_REPLACE_EXISTING : 0))
      return 0;
    const DWORD code = ::GetLastError();
    if (before) ::SetFileAttributesW(win::system_path(to).c_str(), *before);
    return code;
  };
  DWORD code = once();
  if (in_use == InUse::Fail) return code;
  for (const std::chrono::milliseconds pause : IN_USE_WAITS) {
    if (code == 0 || !is_in_use_error(std::error_code(static_cast<int>(code), std::system_category()))) return code;
    // A folder in the way answers "access denied", and will go on doing so.
    const DWORD there = ::GetFileAttributesW(win::system_path(to).c_str());
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY)) return code;
    std::this_thread::sleep_for(pause);
    code = once();
  }
  return code;
}

// True when the call that just failed met an entry marked for deletion, which goes once the
// last program holding it lets go; Windows words it as access denied.
bool failed_on_delete_pending() {
  constexpr LONG STATUS_DELETE_PENDING_CODE = static_cast<LONG>(0xC0000056);
  return ::RtlGetLastNtStatus() == STATUS_DELETE_PENDING_CODE;
}

// RemoveDirectoryW only marks a folder that another program holds; it stays in its parent,
// which cannot go before it does. An Explorer window on it lets go as soon as it sees it go.
void wait_until_gone(const fs::path& folder) {
  for (int i = 0; i < 50; ++i) {
    if (::GetFileAttributesW(win::system_path(folder).c_str()) == INVALID_FILE_ATTRIBUTES &&
        !failed_on_delete_pending())
      return;
    ::Sleep(20);
  }
}

// Removes a file (DeleteFileW) or a folder or folder link (RemoveDirectoryW) that the system
// refused for its read-only mark: the mark is taken off and put back should it still fail.
bool remove_entry(const fs::path& path, DWORD attributes, BOOL (*remove)(LPCWSTR)) {
  detail::tree_step(TreeStep::Remove, path);
  if (remove(win::system_path(path).c_str())) return true;
  const std::optional<std::uint32_t> removable = windows_attributes_for_removing(attributes);
  if (::GetLastError() != ERROR_ACCESS_DENIED || !removable) return false;
  if (!::SetFileAttributesW(win::system_path(path).c_str(), *removable)) return false;
  if (remove(win::system_path(path).c_str())) return true;
  const DWORD code = ::GetLastError();
  ::SetFileAttributesW(win::system_path(path).c_str(), attributes);
  ::SetLastError(code);
  return false;
}

// Removes a name as a name: a file, a link to a file or to a folder (the link itself).
bool remove_name(const fs::path& path, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? remove_entry(path, attributes, ::RemoveDirectoryW)
                                                 : remove_entry(path, attributes, ::DeleteFileW);
}

// How long one removal still waits for programs that hold what it removes: the in-use waits
// are taken once, and what is still held after them is tried once each, so a removal that
// meets many files held for good (the game running) does not wait for each of them.
struct Patience {
  bool left = true;
};

bool held_elsewhere(DWORD code) {
  return is_in_use_error(std::error_code(static_cast<int>(code), std::system_category()));
}

// Tries `step` (0 or the system's error code) again after each of IN_USE_WAITS while it fails
// as in use, as long as the removal's patience lasts.
DWORD retry_while_in_use(Patience& patience, const std::function<DWORD()>& step) {
  DWORD code = step();
  if (!patience.left) return code;
  for (const std::chrono::milliseconds wait : IN_USE_WAITS) {
    if (code == 0 || !held_elsewhere(code)) return code;
    std::this_thread::sleep_for(wait);
    code = step();
  }
  if (code != 0 && held_elsewhere(code)) patience.left = false;
  return code;
}

// Removes a name as remove_name does, waiting while another program holds it open without
// leave to delete it (a sharing violation). 0 or the system's error code.
DWORD remove_name_waiting(const fs::path& path, DWORD attributes, Patience& patience) {
  return retry_while_in_use(patience, [&] { return remove_name(path, attributes) ? DWORD(0) : ::GetLastError(); });
}

// The names inside a folder, without "." and "..".
std::vector<std::wstring> names_in(const fs::path& folder, DWORD& error) {
  std::vector<std::wstring> out;
  std::wstring pattern = (folder / L"*").wstring();
  WIN32_FIND_DATAW data{};
  HANDLE h = ::FindFirstFileExW(win::system_path(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) error = ::GetLastError();
    return out;
  }
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") out.push_back(std::move(name));
  } while (::FindNextFileW(h, &data));
  if (::GetLastError() != ERROR_NO_MORE_FILES) error = ::GetLastError();
  ::FindClose(h);
  return out;
}

// Removes a folder whose every entry was removed. On FAT32 and exFAT, on network drives and
// before Windows 10 1809 a file deleted while another program holds it (an indexer, Explorer's
// preview, a virus scanner) keeps its name until that program lets go, and the folder is "not
// empty" until then: it is tried again after each of IN_USE_WAITS, and a name still there after
// them is the error, as held by another program.
std::optional<FileError> remove_emptied_folder(const fs::path& path, DWORD attributes, Patience& patience) {
  auto once = [&]() -> DWORD { return remove_entry(path, attributes, ::RemoveDirectoryW) ? 0 : ::GetLastError(); };
  DWORD code = retry_while_in_use(patience, once);
  if (code == ERROR_DIR_NOT_EMPTY && patience.left) {
    for (const std::chrono::milliseconds wait : IN_USE_WAITS) {
      std::this_thread::sleep_for(wait);
      if ((code = once()) != ERROR_DIR_NOT_EMPTY) break;
    }
    if (code == ERROR_DIR_NOT_EMPTY) patience.left = false;
  }
  if (code == 0) {
    wait_until_gone(path);
    return std::nullopt;
  }
  if (code == ERROR_DIR_NOT_EMPTY) {
    DWORD listed = 0;
    const std::vector<std::wstring> left = names_in(path, listed);
    if (!left.empty()) return error_at(path / left.front(), ERROR_SHARING_VIOLATION);
  }
  return error_at(path, code);
}

// Removes `path` and, for a folder, what is in it. Each entry is opened as itself and held
// while it is looked at, so a folder swapped for a link is removed as a link, never entered.
// `folder_known`: the folder holding `path` is held. True when it is gone; the first error
// met is kept in `first`.
bool remove_tree_at(const fs::path& path, bool folder_known, Patience& patience, MaybeFileError& first) {
  auto failed = [&](FileError e) {
    if (!first) first = std::move(e);
    return false;
  };
  Handle h = open_entry(path, HOLD_ACCESS, HOLD_SHARE);
  if (!h.ok()) {
    const DWORD code = ::GetLastError();
    return absent(code, path, folder_known) || failed(error_at(path, code));
  }
  HandleInfo info;
  if (!handle_info(h.get(), info)) return failed(last_error_at(path));
  if (info.kind != EntryKind::Folder) {
    h.close();
    const DWORD code = remove_name_waiting(path, info.attributes, patience);
    return code == 0 || absent(code, path, folder_known) || failed(error_at(path, code));
  }
  DWORD listed = 0;
  bool emptied = true;
  for (const std::wstring& name : names_in(path, listed))
    emptied = remove_tree_at(path / name, true, patience, first) && emptied;
  if (listed) emptied = failed(error_at(path, listed));
  h.close();
  if (!emptied) return false;
  if (std::optional<FileError> e = remove_emptied_folder(path, info.attributes, patience))
    return absent(static_cast<DWORD>(e->code.value()), path, folder_known) || failed(std::move(*e));
  return true;
}

std::optional<std::string> reparse_data(const fs::path& link, DWORD& error) {
  Handle h = open_entry(link, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!h.ok()) {
    error = ::GetLastError();
    return std::nullopt;
  }
  std::string buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  DWORD got = 0;
  if (!::DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(), static_cast<DWORD>(buf.size()), &got,
                         nullptr)) {
    error = ::GetLastError();
    return std::nullopt;
  }
  buf.resize(got);
  return buf;
}

std::error_code write_all(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::WriteFile(h, data, chunk, &put, nullptr))
      return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
    data += put;
    size -= put;
  }
  return {};
}

}  // namespace

// ------------------------------------------------------------------------------ TreeFile

struct TreeFile::Impl {
  Handle file;
  Held held;                  // the folders on the way, held until the file is done with
  fs::path path;              // the file's own path (the target, for a new file)
  fs::path temporary;         // a new file's path until commit; empty when created under its own name or read
  bool is_new = false;        // created by the tree: removed when it is let go uncommitted
  bool done = false;          // committed
  DWORD keep_attributes = 0;  // marks a copy takes along

  const fs::path& current() const { return temporary.empty() ? path : temporary; }

  ~Impl() {
    if (is_new && !done) {
      file.close();
      ::DeleteFileW(win::system_path(current()).c_str());
    }
  }
};

TreeFile::TreeFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TreeFile::TreeFile(TreeFile&&) noexcept = default;
TreeFile& TreeFile::operator=(TreeFile&&) noexcept = default;
TreeFile::~TreeFile() = default;

const fs::path& TreeFile::path() const { return impl_->path; }

MaybeFileError TreeFile::write(const char* data, std::size_t size) {
  if (std::error_code ec = write_all(impl_->file.get(), data, size))
    return FileError{impl_->path, os_error_text(ec), ec};
  return std::nullopt;
}

Result<std::size_t, FileError> TreeFile::read(char* data, std::size_t size) {
  DWORD got = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(impl_->file.get(), data, chunk, &got, nullptr)) return last_error_at(impl_->path);
  return static_cast<std::size_t>(got);
}

MaybeFileError TreeFile::seek(std::int64_t offset, int origin) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
  if (!::SetFilePointerEx(impl_->file.get(), to, nullptr, method)) return last_error_at(impl_->path);
  return std::nullopt;
}

std::uint64_t TreeFile::tell() const {
  LARGE_INTEGER zero{}, at{};
  if (!::SetFilePointerEx(impl_->file.get(), zero, &at, FILE_CURRENT)) return 0;
  return static_cast<std::uint64_t>(at.QuadPart);
}

Result<std::size_t, FileError> TreeFile::read_at(std::uint64_t offset, char* data, std::size_t size) const {
  // A synchronous handle reads at the offset an OVERLAPPED record gives; the system keeps
  // reads of one handle from different threads apart.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(impl_->file.get(), data, chunk, &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return last_error_at(impl_->path);
  }
  return static_cast<std::size_t>(got);
}

Result<std::uint64_t, FileError> TreeFile::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(impl_->file.get(), &size)) return last_error_at(impl_->path);
  return static_cast<std::uint64_t>(size.QuadPart);
}

MaybeFileError TreeFile::commit(bool flush) {
  Impl& f = *impl_;
  if (f.done || !f.is_new) return std::nullopt;
  if (flush && !flush_to_disk(f.file.get(), f.current())) return last_error_at(f.current());
  if (!f.file.close()) return last_error_at(f.current());
  if (f.keep_attributes) ::SetFileAttributesW(win::system_path(f.current()).c_str(), f.keep_attributes);
  if (!f.temporary.empty())
    if (const DWORD code = rename_path(f.temporary, f.path, Replace::Yes)) return error_at(f.path, code);
  f.done = true;
  return std::nullopt;
}

// ------------------------------------------------------------------------------ OwnedTree

struct OwnedTree::Impl {
  fs::path trusted;  // the folder the caller trusts as named
  fs::path below;    // the parts walked from it to this tree's folder (a subtree's), walked again each time
  fs::path root;     // trusted / below

  // Holds the folders of `parts[0, count)` below the trusted folder.
  std::optional<WalkError> hold(const std::vector<fs::path>& parts, std::size_t count, bool create, Held& held) const {
    held.path = trusted;
    fs::path at = trusted;
    for (std::size_t i = 0; i < count; ++i) {
      at /= parts[i];
      if (std::optional<WalkError> e = hold_folder(at, create, held)) return e;
    }
    return std::nullopt;
  }
  std::vector<fs::path> parts(const fs::path& relative) const { return parts_of(below / relative); }

  // The folders that lead to `relative`, held, and the path of `relative` itself.
  Result<std::pair<Held, fs::path>, WalkError> parent_of(const fs::path& relative) const {
    if (!is_tree_relative(relative)) return WalkError{root / relative, ERROR_INVALID_NAME};
    const std::vector<fs::path> all = parts(relative);
    Held held;
    if (std::optional<WalkError> e = hold(all, all.size() - 1, false, held)) return *e;
    fs::path last = held.path / all.back();
    return std::pair<Held, fs::path>(std::move(held), std::move(last));
  }
  // The folder `relative` itself, held.
  Result<Held, WalkError> folder(const fs::path& relative, bool create) const {
    if (!is_tree_relative(relative)) return WalkError{root / relative, ERROR_INVALID_NAME};
    const std::vector<fs::path> all = parts(relative);
    Held held;
    if (std::optional<WalkError> e = hold(all, all.size(), create, held)) return *e;
    return held;
  }
  Result<std::unique_ptr<TreeFile::Impl>, FileError> file_record(const fs::path& relative) const {
    auto parent = parent_of(relative);
    if (!parent) return parent.error().error();
    auto impl = std::make_unique<TreeFile::Impl>();
    impl->held = std::move(parent->first);
    impl->path = std::move(parent->second);
    return impl;
  }
};

OwnedTree::OwnedTree(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OwnedTree::OwnedTree(OwnedTree&&) noexcept = default;
OwnedTree& OwnedTree::operator=(OwnedTree&&) noexcept = default;
OwnedTree::~OwnedTree() = default;

Result<OwnedTree, FileError> OwnedTree::open(const fs::path& root) {
  // Trusted as named: a link on the way to it, or the folder itself being one, is followed.
  const DWORD a = ::GetFileAttributesW(win::system_path(root).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return last_error_at(root);
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return error_at(root, ERROR_DIRECTORY);
  auto impl = std::make_unique<Impl>();
  impl->trusted = root;
  impl->root = root;
  return OwnedTree(std::move(impl));
}

// The per-user temporary folder's own access list keeps what is made in it the user's.
Result<OwnedTree, FileError> OwnedTree::open_private(const fs::path& root) { return open(root); }

Result<OwnedTree, FileError> OwnedTree::open_or_create(const fs::path& root) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return FileError{root, os_error_text(ec), ec};
  return open(root);
}

const fs::path& OwnedTree::root() const { return impl_->root; }
fs::path OwnedTree::path(const fs::path& relative) const { return impl_->root / relative; }

Result<OwnedTree, FileError> OwnedTree::subtree(const fs::path& relative, bool create) const {
  Result<Held, WalkError> folder = impl_->folder(relative, create);
  if (!folder) return folder.error().error();
  auto impl = std::make_unique<Impl>();
  impl->trusted = impl_->trusted;
  impl->below = impl_->below / relative;
  impl->root = impl_->root / relative;
  return OwnedTree(std::move(impl));
}

Result<std::optional<EntryInfo>, FileError> OwnedTree::entry(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) {
    if (parent.error().nothing_there()) return std::optional<EntryInfo>();
    return parent.error().error();
  }
  const fs::path& path = parent->second;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win::system_path(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = ::GetLastError();
    if (absent(code, path, !parent->first.folders.empty()) || code == ERROR_INVALID_NAME)
      return std::optional<EntryInfo>();
    return error_at(path, code);
  }
  EntryInfo info;
  info.kind = win::entry_kind(path, data.dwFileAttributes);
  info.write_time =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  if (info.kind != EntryKind::Folder)
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return std::optional<EntryInfo>(info);
}

MaybeFileError OwnedTree::make_folders(const fs::path& relative) const {
  Result<Held, WalkError> folder = impl_->folder(relative, true);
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
  f->temporary = f->path;
  f->temporary += fs::path(std::string(suffix));
  // What holds the temporary name (a leftover, a link) goes as a name; a folder there stays
  // and the creation below names it.
  const DWORD there = ::GetFileAttributesW(win::system_path(f->temporary).c_str());
  if (there != INVALID_FILE_ATTRIBUTES && win::entry_kind(f->temporary, there) != EntryKind::Folder) {
    // A leftover that another program holds goes once it lets go: tried again after each of
    // IN_USE_WAITS, then named in the system's words.
    Patience patience;
    if (const DWORD code = remove_name_waiting(f->temporary, there, patience); code && !is_not_found(code))
      return error_at(f->temporary, code);
  }
  // CREATE_NEW: nothing already under the name, a link included, is ever opened.
  f->file = Handle(::CreateFileW(win::system_path(f->temporary).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f->file.ok()) return last_error_at(f->temporary);
  f->is_new = true;
  return TreeFile(std::move(f));
}

Result<TreeFile, FileError> OwnedTree::create_new(const fs::path& relative) const {
  auto record = impl_->file_record(relative);
  if (!record) return record.error();
  std::unique_ptr<TreeFile::Impl> f = std::move(*record);
  f->file = Handle(::CreateFileW(win::system_path(f->path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f->file.ok()) return last_error_at(f->path);
  f->is_new = true;
  return TreeFile(std::move(f));
}

Result<TreeFile, FileError> OwnedTree::open_read(const fs::path& relative) const {
  auto record = impl_->file_record(relative);
  if (!record) return record.error();
  std::unique_ptr<TreeFile::Impl> f = std::move(*record);
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  Handle itself = open_entry(f->path, GENERIC_READ, share);
  if (!itself.ok()) return last_error_at(f->path);
  HandleInfo info;
  if (!handle_info(itself.get(), info)) return last_error_at(f->path);
  if (info.kind == EntryKind::Link) return error_at(f->path, LINK_ON_THE_WAY);
  if (info.kind == EntryKind::Folder) return error_at(f->path, ERROR_DIRECTORY);
  // A name the system takes for a device (CON, NUL, COM1, a pipe's) opens the device.
  if (::GetFileType(itself.get()) != FILE_TYPE_DISK)
    return FileError{f->path, "a device, not a file on a disk; it was not read",
                     std::make_error_code(std::errc::invalid_argument)};
  if (!(info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    f->file = std::move(itself);
    return TreeFile(std::move(f));
  }
  // Another kind of reparse point (a cloud file's placeholder) is read through the system,
  // which brings its bytes; it must still be the entry that was looked at.
  Handle through(::CreateFileW(win::system_path(f->path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!through.ok()) return last_error_at(f->path);
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  if (!::GetFileInformationByHandle(itself.get(), &a) || !::GetFileInformationByHandle(through.get(), &b))
    return last_error_at(f->path);
  if (a.dwVolumeSerialNumber != b.dwVolumeSerialNumber || a.nFileIndexHigh != b.nFileIndexHigh ||
      a.nFileIndexLow != b.nFileIndexLow)
    return error_at(f->path, LINK_ON_THE_WAY);
  f->file = std::move(through);
  return TreeFile(std::move(f));
}

Result<std::vector<FolderEntry>, FileError> OwnedTree::list(const fs::path& relative) const {
  // The folder is held while it is listed, as every folder on the way to it.
  Held held;
  if (relative.empty()) {
    const std::vector<fs::path> all = impl_->parts(fs::path());
    if (std::optional<WalkError> e = impl_->hold(all, all.size(), false, held)) return e->error();
  } else {
    Result<Held, WalkError> folder = impl_->folder(relative, false);
    if (!folder) return folder.error().error();
    held = std::move(*folder);
  }
  const fs::path& folder = held.path;
  const std::wstring pattern = (folder / L"*").wstring();
  WIN32_FIND_DATAW data{};
  HANDLE h = ::FindFirstFileExW(win::system_path(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<FolderEntry> out;
  if (h == INVALID_HANDLE_VALUE) {
    // An empty folder lists nothing at all.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return out;
    return last_error_at(folder);
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    // The listing holds a reparse point's tag itself (dwReserved0).
    out.push_back({fs::path(std::wstring(name)), windows_entry_kind(data.dwFileAttributes, data.dwReserved0)});
  } while (::FindNextFileW(h, &data));
  const DWORD code = ::GetLastError();
  ::FindClose(h);
  if (code != ERROR_NO_MORE_FILES) return error_at(folder, code);
  return out;
}

MaybeFileError OwnedTree::rename(const fs::path& from, const fs::path& to, Replace replace, InUse in_use) const {
  return rename_from(*this, from, to, replace, in_use);
}

namespace {

// The first file below `folder` that another program holds open, found by asking for each
// without sharing: Windows refuses to rename a folder while a file inside it is open, in
// words that name only the folder. Links are neither entered nor taken.
std::optional<FileError> held_file_below(const fs::path& folder) {
  std::vector<fs::path> folders{folder};
  while (!folders.empty()) {
    const fs::path at = std::move(folders.back());
    folders.pop_back();
    DWORD listed = 0;
    for (const std::wstring& name : names_in(at, listed)) {
      const fs::path entry = at / name;
      Handle h = open_entry(entry, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      HandleInfo info;
      if (!h.ok() || !handle_info(h.get(), info) || info.kind == EntryKind::Link) continue;
      h.close();
      if (info.kind == EntryKind::Folder) {
        folders.push_back(entry);
        continue;
      }
      Handle alone = open_entry(entry, GENERIC_READ, 0);
      if (!alone.ok() && ::GetLastError() == ERROR_SHARING_VIOLATION) return error_at(entry, ERROR_SHARING_VIOLATION);
    }
  }
  return std::nullopt;
}

// A rename from an entry of one tree to a name in another (or the same).
MaybeFileError rename_between(const OwnedTree::Impl& from_tree, const OwnedTree::Impl& to_tree, const fs::path& from,
                              const fs::path& to, Replace replace, InUse in_use) {
  auto source = from_tree.parent_of(from);
  if (!source) return source.error().error();
  auto target = to_tree.parent_of(to);
  if (!target) return target.error().error();
  const fs::path& from_path = source->second;
  const fs::path& to_path = target->second;
  if (const DWORD code = rename_path(from_path, to_path, replace, in_use)) {
    const DWORD attributes = ::GetFileAttributesW(win::system_path(from_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return error_at(from_path, code);
    // A folder that will not move because a program holds a file in it: that file is named.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && held_elsewhere(code) &&
        win::entry_kind(from_path, attributes) == EntryKind::Folder)
      if (std::optional<FileError> held = held_file_below(from_path)) return held;
    return error_at(to_path, code);
  }
  return std::nullopt;
}

}  // namespace

MaybeFileError OwnedTree::rename_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to,
                                      Replace replace, InUse in_use) const {
  return rename_between(*from_tree.impl_, *impl_, from, to, replace, in_use);
}

MaybeFileError OwnedTree::copy_file_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to,
                                         Replace replace, const std::function<void(const char*, std::size_t)>& on_piece,
                                         InUse in_use) const {
  Result<TreeFile, FileError> in = from_tree.open_read(from);
  if (!in) return in.error();
  Result<std::uint64_t, FileError> size = in->size();
  if (!size) return size.error();
  Result<TreeFile, FileError> out = create_file(to, COPY_SUFFIX);
  if (!out) return out.error();
  TreeFile::Impl& o = *out->impl_;
  // A buffer the size of the file up to 1 MiB: a small file costs no large allocation.
  std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(*size, 4096, 1 << 20)));
  for (;;) {
    Result<std::size_t, FileError> got = in->read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) break;
    if (on_piece) on_piece(buffer.data(), *got);
    if (std::error_code ec = write_all(o.file.get(), buffer.data(), *got))
      return FileError{o.path, os_error_text(ec), ec};
  }
  // The copy keeps the hidden and system marks, never the read-only one.
  const DWORD source = ::GetFileAttributesW(win::system_path(in->path()).c_str());
  if (source != INVALID_FILE_ATTRIBUTES) o.keep_attributes = source & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (!flush_to_disk(o.file.get(), o.current())) return last_error_at(o.path);
  if (!o.file.close()) return last_error_at(o.path);
  if (o.keep_attributes) ::SetFileAttributesW(win::system_path(o.temporary).c_str(), o.keep_attributes);
  if (const DWORD code = rename_path(o.temporary, o.path, replace, in_use)) return error_at(o.path, code);
  o.done = true;
  return std::nullopt;
}

MaybeFileError OwnedTree::copy_permissions_from(const OwnedTree& from_tree, const fs::path& from,
                                                const fs::path& to) const {
  // No permission bits to give; both must still be regular files of their trees.
  Result<TreeFile, FileError> source = from_tree.open_read(from);
  if (!source) return source.error();
  Result<TreeFile, FileError> target = open_read(to);
  if (!target) return target.error();
  return std::nullopt;
}

MaybeFileError OwnedTree::copy_link_from(const OwnedTree& from_tree, const fs::path& from, const fs::path& to) const {
  auto source = from_tree.impl_->parent_of(from);
  if (!source) return source.error().error();
  auto target = impl_->parent_of(to);
  if (!target) return target.error().error();
  const fs::path& from_path = source->second;
  const fs::path& to_path = target->second;
  DWORD code = 0;
  std::optional<std::string> data = reparse_data(from_path, code);
  if (!data) return error_at(from_path, code);
  const DWORD a = ::GetFileAttributesW(win::system_path(from_path).c_str());
  const bool folder = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  if (folder && !::CreateDirectoryW(win::system_path(to_path).c_str(), nullptr)) return last_error_at(to_path);
  Handle h(::CreateFileW(win::system_path(to_path).c_str(), GENERIC_WRITE, 0, nullptr,
                         folder ? OPEN_EXISTING : CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr));
  if (!h.ok()) {
    FileError failed = last_error_at(to_path);
    if (folder) ::RemoveDirectoryW(win::system_path(to_path).c_str());
    return failed;
  }
  DWORD unused = 0;
  if (!::DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, data->data(), static_cast<DWORD>(data->size()), nullptr, 0,
                         &unused, nullptr)) {
    FileError failed = last_error_at(to_path);
    h.close();
    if (folder) ::RemoveDirectoryW(win::system_path(to_path).c_str());
    else ::DeleteFileW(win::system_path(to_path).c_str());
    return failed;
  }
  return std::nullopt;
}

MaybeFileError OwnedTree::hard_link(const fs::path& target, const fs::path& link) const {
  auto existing = impl_->parent_of(target);
  if (!existing) return existing.error().error();
  auto made = impl_->parent_of(link);
  if (!made) return made.error().error();
  // Only a file is linked: a link there is linked as nothing.
  Handle itself = open_entry(existing->second, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  HandleInfo info;
  if (!itself.ok() || !handle_info(itself.get(), info)) return last_error_at(existing->second);
  if (info.kind != EntryKind::File) return error_at(existing->second, LINK_ON_THE_WAY);
  if (!::CreateHardLinkW(win::system_path(made->second).c_str(), win::system_path(existing->second).c_str(), nullptr))
    return last_error_at(made->second);
  return std::nullopt;
}

MaybeFileError OwnedTree::remove(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) {
    if (parent.error().nothing_there()) return std::nullopt;
    return parent.error().error();
  }
  const fs::path& path = parent->second;
  const bool folder_known = !parent->first.folders.empty();
  const DWORD a = ::GetFileAttributesW(win::system_path(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (absent(code, path, folder_known)) return std::nullopt;
    return error_at(path, code);
  }
  if (win::entry_kind(path, a) == EntryKind::Folder) return error_at(path, DIRECTORY_NOT_SUPPORTED);
  Patience patience;
  if (const DWORD code = remove_name_waiting(path, a, patience); code && !absent(code, path, folder_known))
    return error_at(path, code);
  return std::nullopt;
}

MaybeFileError OwnedTree::remove_tree(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) {
    if (parent.error().nothing_there()) return std::nullopt;
    return parent.error().error();
  }
  MaybeFileError first;
  Patience patience;
  remove_tree_at(parent->second, !parent->first.folders.empty(), patience, first);
  return first;
}

MaybeFileError OwnedTree::remove_empty_folder(const fs::path& relative) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) return parent.error().error();
  const fs::path& path = parent->second;
  Handle itself = open_entry(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  HandleInfo info;
  if (!itself.ok() || !handle_info(itself.get(), info)) return last_error_at(path);
  itself.close();
  if (info.kind != EntryKind::Folder) return error_at(path, ERROR_DIRECTORY);
  if (!remove_entry(path, info.attributes, ::RemoveDirectoryW)) return last_error_at(path);
  return std::nullopt;
}

MaybeFileError OwnedTree::set_write_time(const fs::path& relative, std::uint64_t time) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) return parent.error().error();
  const fs::path& path = parent->second;
  Handle h = open_entry(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!h.ok()) return last_error_at(path);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(time & 0xffffffffu);
  ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
  if (!::SetFileTime(h.get(), nullptr, nullptr, &ft)) return last_error_at(path);
  return std::nullopt;
}

MaybeFileError OwnedTree::with_folder_of(
    const fs::path& relative, const std::function<MaybeFileError(long long folder, const fs::path& name)>& use) const {
  auto parent = impl_->parent_of(relative);
  if (!parent) return parent.error().error();
  return use(-1, parent->second);
}

}  // namespace orv::platform
