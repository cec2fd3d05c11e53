#pragma once
// UTF-8 <-> UTF-16 for the Win32 layer.
#include <string>
#include <string_view>

namespace orv::platform::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
// FormatMessageW text of a Win32 error code, without the trailing line end: in English
// where the system has it (as every other text of the program), else in the user's
// language. `module` is the DLL whose own message table holds the code (WinHTTP's), or
// null for the system's.
std::string win_error_text(unsigned long code, void* module = nullptr);

}  // namespace orv::platform::win
