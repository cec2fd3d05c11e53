#include "platform/file_names.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace orv::platform {

std::string file_name_case_key(std::string_view name) {
  std::wstring wide = win::widen(name);
  if (wide.empty()) return std::string(name);
  // LCMapStringEx upper-cases by the file system's rules unless LCMAP_LINGUISTIC_CASING is
  // asked for, and the invariant locale takes no language's exceptions (a Turkish "i"):
  // the table CompareStringOrdinal ignores case by, the documented comparison of file
  // names. Code units map one to one, so the length stays.
  std::wstring upper(wide.size(), L'\0');
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (n <= 0) return std::string(name);
  upper.resize(static_cast<std::size_t>(n));
  return win::narrow(upper);
}

std::size_t longest_path() { return 32767 - 4 - 1; }

}  // namespace orv::platform
