#pragma once
// The full paths of the system's own programs, so that a program of the same name beside
// the launcher (a Downloads folder), in the current folder or on PATH never runs instead.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace orv::platform::win {

// `name` in the system folder (GetSystemDirectoryW: cmd, tasklist, reg, notepad). The
// error is the system's text.
Result<std::filesystem::path> system_program(std::wstring_view name);
// `name` in the Windows folder (GetSystemWindowsDirectoryW, the system's own even on a
// shared server: explorer).
Result<std::filesystem::path> windows_program(std::wstring_view name);

}  // namespace orv::platform::win
