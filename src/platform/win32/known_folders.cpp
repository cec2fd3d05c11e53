#include "platform/known_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace orv::platform {

std::optional<std::filesystem::path> desktop_folder() {
  PWSTR raw = nullptr;
  HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &raw);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && raw) out = std::filesystem::path(raw);
  ::CoTaskMemFree(raw);  // freed whether or not the query succeeded
  return out;
}

}  // namespace orv::platform
