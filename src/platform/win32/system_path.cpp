#include "platform/win32/system_path.h"

#include <windows.h>

namespace orv::platform::win {

namespace {

// `\\?\` and `\??\` (the extended and the object-manager form) and `\\.\` (a device): the
// system takes each literally, without tidying, so it is given as it is.
bool taken_literally(std::wstring_view p) {
  return p.size() >= 4 && (p[0] == L'\\' || p[0] == L'/') && (p[1] == L'\\' || p[1] == L'/' || p[1] == L'?') &&
         (p[2] == L'?' || p[2] == L'.') && (p[3] == L'\\' || p[3] == L'/');
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring extended_form(std::wstring_view full) {
  if (taken_literally(full)) return std::wstring(full);
  if (full.size() >= 3 && full[1] == L':' && is_separator(full[2])) return L"\\\\?\\" + std::wstring(full);
  if (full.size() >= 3 && is_separator(full[0]) && is_separator(full[1]))
    return L"\\\\?\\UNC\\" + std::wstring(full.substr(2));
  return std::wstring(full);
}

std::wstring system_path(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  if (given.empty() || taken_literally(given)) return given;
  // GetFullPathNameW itself takes paths of any length; it answers the size it needs when the
  // buffer is too small.
  std::wstring full(given.size() + MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) break;  // the call it is given to names the fault in the system's words
    if (n < full.size()) {
      full.resize(n);
      return extended_form(full);
    }
    full.resize(n);
  }
  return given;
}

}  // namespace orv::platform::win
