#include "platform/win32/reparse.h"

#include <windows.h>

#include "platform/win32/system_path.h"

namespace orv::platform::win {

EntryKind entry_kind(const std::filesystem::path& path, unsigned long attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return windows_entry_kind(attributes, 0);
  // Opening the reparse point itself with no data access recalls nothing of a cloud file.
  HANDLE h = ::CreateFileW(win::system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return EntryKind::Link;
  FILE_ATTRIBUTE_TAG_INFO info{};
  const BOOL ok = ::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info);
  ::CloseHandle(h);
  if (!ok) return EntryKind::Link;
  return windows_entry_kind(info.FileAttributes, info.ReparseTag);
}

}  // namespace orv::platform::win
