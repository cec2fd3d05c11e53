#pragma once
// The form in which the Win32 layer hands a path to the system's file calls.
#include <filesystem>
#include <string>
#include <string_view>

namespace orv::platform::win {

// `path` as every file call of the platform takes it: made whole and tidied as the system
// would tidy it itself (GetFullPathNameW: the current folder for a relative path, `/` as `\`,
// `.` and `..` parts, the trailing dots and spaces the system drops), then in the extended
// form (`\\?\C:\…`, `\\?\UNC\server\share\…`), which the system takes as it is, up to
// 32,767 characters instead of 260. A path already in that form (or a device path, `\\.\…`)
// is taken literally.
std::wstring system_path(const std::filesystem::path& path);

// The extended form of a whole, tidied path (GetFullPathNameW's answer): a drive path or a
// UNC path gains its prefix; anything else (already extended, a device) stays as it is.
std::wstring extended_form(std::wstring_view full);

}  // namespace orv::platform::win
