#include "platform/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32/wide.h"

namespace orv::platform {

std::optional<std::filesystem::path> desktop_folder() {
  PWSTR raw = nullptr;
  HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &raw);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && raw) out = std::filesystem::path(raw);
  ::CoTaskMemFree(raw);  // freed whether or not the query succeeded
  return out;
}

// GetTempPathW: TMP, TEMP, USERPROFILE or the Windows folder, whichever is set first; it
// does not test that the folder exists.
Result<std::filesystem::path> temp_folder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) return err(win::win_error_text(::GetLastError()));
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace orv::platform
