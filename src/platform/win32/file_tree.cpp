#include "platform/file_tree.h"

#include <string>

#include <windows.h>
#include <winioctl.h>

#include "platform/win32/reparse.h"
#include "platform/win32/system_path.h"

// ntdll's: the status code behind the thread's last error (winternl.h lacks it).
extern "C" LONG NTAPI RtlGetLastNtStatus(void);

namespace orv::platform {

namespace {

std::error_code last_error() { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); }

bool is_not_found(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

// True when the call that just failed met an entry marked for deletion, which goes once
// the last program holding it (an Explorer window on a folder) lets go; Windows words it
// as access denied.
bool failed_on_delete_pending() {
  constexpr LONG STATUS_DELETE_PENDING_CODE = static_cast<LONG>(0xC0000056);
  return ::RtlGetLastNtStatus() == STATUS_DELETE_PENDING_CODE;
}

std::optional<std::string> reparse_data(const fs::path& link, std::error_code& ec) {
  Handle h(::CreateFileW(win::system_path(link).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) {
    ec = last_error();
    return std::nullopt;
  }
  std::string buf(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  DWORD got = 0;
  if (!::DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buf.data(), static_cast<DWORD>(buf.size()), &got,
                         nullptr)) {
    ec = last_error();
    return std::nullopt;
  }
  buf.resize(got);
  return buf;
}

}  // namespace

std::optional<EntryInfo> entry_info(const fs::path& path, std::error_code& ec) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win::system_path(path).c_str(), GetFileExInfoStandard, &data)) {
    ec = last_error();
    return std::nullopt;
  }
  ec.clear();
  EntryInfo info;
  info.kind = win::entry_kind(path, data.dwFileAttributes);
  if (info.kind == EntryKind::Folder) return info;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return info;
}

bool entry_exists(const fs::path& path) {
  if (::GetFileAttributesW(win::system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD code = ::GetLastError();
  // Marked for deletion, it is as good as gone (it goes as soon as it is let go).
  if (code == ERROR_ACCESS_DENIED && failed_on_delete_pending()) return false;
  // A name the system cannot take, or one too long for it, cannot exist either.
  return !is_not_found(code) && code != ERROR_INVALID_NAME && code != ERROR_FILENAME_EXCED_RANGE;
}

std::optional<std::string> link_content(const fs::path& link) {
  std::error_code ec;
  return reparse_data(link, ec);
}

}  // namespace orv::platform
