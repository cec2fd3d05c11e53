#include "platform/file_lock.h"

#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include <windows.h>

#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/win32/reparse.h"
#include "platform/win32/system_path.h"

namespace orv::platform {

namespace {

HANDLE as_handle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
std::error_code error_of(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

// Every share mode is granted: the lock is the byte-range lock below, not the open, so a
// holder never keeps readers (or the removal of the folder after release) out. The
// reparse point itself is opened, never what it points to.
HANDLE open_as_itself(const fs::path& file) {
  return ::CreateFileW(win::system_path(file).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// FileDispositionInfoEx and its record, which mingw's headers give only to Windows 10 builds
// they name by a number _WIN32_WINNT cannot hold.
constexpr FILE_INFO_BY_HANDLE_CLASS DISPOSITION_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionInfoEx {
  DWORD flags;
};
constexpr DWORD DISPOSITION_DELETE = 0x1;
constexpr DWORD DISPOSITION_IGNORE_READONLY = 0x10;

// Takes the read-only mark off the lock file (Explorer's "apply to subfolders and files",
// `attrib +r /s`, a copy restored from a backup), which Windows answers with "access denied"
// to every open for writing, as the gateway does for every file it replaces or removes. True
// when there was a mark and it is gone.
bool clear_read_only(const fs::path& file) {
  const std::wstring path = win::system_path(file);
  const DWORD a = ::GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || win::entry_kind(file, a) != EntryKind::File) return false;
  const std::optional<std::uint32_t> writable = windows_attributes_for_removing(a);
  return writable && ::SetFileAttributesW(path.c_str(), *writable);
}

// Marks the file open as `h` for deletion when it closes, a read-only mark notwithstanding:
// FileDispositionInfoEx ignores the mark where Windows has the flag (10 1809 on); elsewhere the
// mark comes off through the same handle first.
bool mark_for_deletion(HANDLE h) {
  DispositionInfoEx ex{DISPOSITION_DELETE | DISPOSITION_IGNORE_READONLY};
  if (::SetFileInformationByHandle(h, DISPOSITION_INFO_EX, &ex, sizeof ex)) return true;
  FILE_DISPOSITION_INFO gone{TRUE};
  if (::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) return true;
  if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return false;
  const std::optional<std::uint32_t> writable = windows_attributes_for_removing(basic.FileAttributes);
  if (!writable) return false;
  FILE_BASIC_INFO attributes_only{};  // times of 0 are left as they are
  attributes_only.FileAttributes = *writable;
  if (!::SetFileInformationByHandle(h, FileBasicInfo, &attributes_only, sizeof attributes_only)) return false;
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != FALSE;
}

// Whether `file` still names the file open as `h`.
bool still_named(HANDLE h, const fs::path& file) {
  BY_HANDLE_FILE_INFORMATION held{}, named{};
  if (!::GetFileInformationByHandle(h, &held)) return false;
  HANDLE again = ::CreateFileW(win::system_path(file).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  const bool same = ::GetFileInformationByHandle(again, &named) && same_file(held, named);
  ::CloseHandle(again);
  return same;
}

// Creates `file` new and empty; the error of the creation (ERROR_FILE_EXISTS when the name is
// taken). CREATE_NEW: a name already there, a link included, is never opened.
std::error_code make_new(const fs::path& file) {
  HANDLE h = ::CreateFileW(win::system_path(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return error_of(::GetLastError());
  std::error_code ec;
  if (!::FlushFileBuffers(h)) ec = error_of(::GetLastError());
  ::CloseHandle(h);
  if (ec) ::DeleteFileW(win::system_path(file).c_str());
  return ec;
}

// Puts a new empty file under the name `file` in place of what holds it (a link, a hard link to
// some other file): made beside it under a free name, then renamed over it, tried again after
// each of IN_USE_WAITS while another program holds what is there, so what was there goes as a
// name and nothing is written through it.
std::error_code replace_with_new(const fs::path& file) {
  const std::wstring base = file.native() + L"." + std::to_wstring(::GetCurrentProcessId()) + L".";
  for (int n = 0; n < 100; ++n) {
    const fs::path fresh = base + std::to_wstring(n);
    const std::error_code made = make_new(fresh);
    if (made.value() == ERROR_FILE_EXISTS) continue;
    if (made) return made;
    std::error_code ec;
    for (std::size_t attempt = 0;; ++attempt) {
      if (::MoveFileExW(win::system_path(fresh).c_str(), win::system_path(file).c_str(), MOVEFILE_REPLACE_EXISTING))
        return {};
      ec = error_of(::GetLastError());
      if (attempt == std::size(IN_USE_WAITS) || !is_in_use_error(ec)) break;
      // A folder in the way answers "access denied", and will go on doing so.
      const DWORD there = ::GetFileAttributesW(win::system_path(file).c_str());
      if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) &&
          !(there & FILE_ATTRIBUTE_REPARSE_POINT))
        break;
      std::this_thread::sleep_for(IN_USE_WAITS[attempt]);
    }
    ::DeleteFileW(win::system_path(fresh).c_str());
    return ec;
  }
  return error_of(ERROR_FILE_EXISTS);
}

// The lock on `file`, reached by a path whose folders the caller holds: the handle it is held
// by, or INVALID_HANDLE_VALUE with the outcome and error of why not.
HANDLE lock_at(const fs::path& file, FileLock::Outcome& outcome, std::error_code& error) {
  outcome = FileLock::Outcome::Failed;
  for (int attempt = 0; attempt < 8; ++attempt) {
    HANDLE h = open_as_itself(file);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD e = ::GetLastError();
      if (e == ERROR_FILE_NOT_FOUND) {
        // Another process may just have made it: fine.
        std::error_code made = make_new(file);
        if (made && made.value() != ERROR_FILE_EXISTS) {
          error = made;
          return INVALID_HANDLE_VALUE;
        }
        continue;
      }
      if (e == ERROR_ACCESS_DENIED && clear_read_only(file)) continue;
      // A file that its holder is removing cannot be opened until it is gone.
      if (e == ERROR_ACCESS_DENIED && attempt + 1 < 8) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      error = error_of(e);
      return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandle(h, &info) ||
        !::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
        !windows_lock_file_is_own(tag.FileAttributes, tag.ReparseTag, info.nNumberOfLinks)) {
      // A link to some other file, or not a file at all: never locked through.
      ::CloseHandle(h);
      if (std::error_code made = replace_with_new(file)) {
        error = made;
        return INVALID_HANDLE_VALUE;
      }
      continue;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
      const DWORD e = ::GetLastError();
      ::CloseHandle(h);
      if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) {
        outcome = FileLock::Outcome::HeldElsewhere;
        return INVALID_HANDLE_VALUE;
      }
      error = error_of(e);
      return INVALID_HANDLE_VALUE;
    }
    if (!still_named(h, file)) {
      // Removed or replaced by its holder meanwhile: this lock guards nothing.
      ::CloseHandle(h);
      continue;
    }
    outcome = FileLock::Outcome::Locked;
    return h;
  }
  error = error_of(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

FileLock::Outcome FileLock::try_lock(const OwnedTree& tree, const fs::path& relative, FileError& error) {
  release();
  Outcome outcome = Outcome::Failed;
  std::error_code ec;
  // The folders on the way are held while the file is opened, made or replaced by its path: no
  // part of that path can be swapped for a link meanwhile, and the file itself is opened as
  // itself. Once the file is open the lock goes by its handle alone.
  MaybeFileError walked = tree.with_folder_of(relative, [&](long long, const fs::path& path) -> MaybeFileError {
    HANDLE h = lock_at(path, outcome, ec);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(h));
      file_ = path;
    }
    return std::nullopt;
  });
  if (walked) {
    error = *walked;
    return Outcome::Failed;
  }
  if (outcome == Outcome::Failed) error = FileError{tree.path(relative), os_error_text(ec), ec};
  return outcome;
}

bool FileLock::held() const { return handle_ != -1; }

void FileLock::release() {
  if (handle_ == -1) return;
  HANDLE h = as_handle(handle_);
  handle_ = -1;
  OVERLAPPED at{};
  ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
  ::CloseHandle(h);
}

void FileLock::release_and_remove() {
  if (handle_ == -1) return;
  // Marked for deletion through the handle that holds the lock: the file goes when it
  // closes, and nobody can open it in between.
  mark_for_deletion(as_handle(handle_));
  release();
}

}  // namespace orv::platform
