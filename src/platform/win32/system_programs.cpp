#include "platform/win32/system_programs.h"

#include <string>

#include <windows.h>

#include "platform/win32/wide.h"

namespace orv::platform::win {

namespace {

Result<std::filesystem::path> in_folder(UINT(WINAPI* folder_of)(LPWSTR, UINT), std::wstring_view name) {
  std::wstring folder(MAX_PATH, L'\0');
  UINT n = folder_of(folder.data(), static_cast<UINT>(folder.size()));
  if (n >= folder.size()) {  // too small: n is the size needed, with the terminating NUL
    folder.assign(n, L'\0');
    n = folder_of(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (n == 0 || n >= folder.size()) return err(win_error_text(::GetLastError()));
  folder.resize(n);
  return std::filesystem::path(folder) / std::wstring(name);
}

}  // namespace

Result<std::filesystem::path> system_program(std::wstring_view name) { return in_folder(::GetSystemDirectoryW, name); }

Result<std::filesystem::path> windows_program(std::wstring_view name) {
  return in_folder(::GetSystemWindowsDirectoryW, name);
}

}  // namespace orv::platform::win
