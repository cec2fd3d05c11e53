#include "platform/self.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide.h"

namespace orv::platform {

std::optional<std::filesystem::path> current_exe_path() {
  std::wstring buf(512, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      return std::filesystem::path(buf);
    }
    if (buf.size() > 32768) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

std::uint32_t current_pid() { return GetCurrentProcessId(); }

bool running_exe_can_be_replaced() { return false; }

std::vector<std::string> command_line_args(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wargv) return args;
  for (int i = 0; i < n; ++i) args.push_back(win::narrow(wargv[i]));
  LocalFree(wargv);
  return args;
}

std::string folder_argument(std::string argument) {
  const std::size_t n = argument.size();
  if (n > 0 && argument[n - 1] == '"' && (n == 1 || argument[n - 2] != '"')) argument[n - 1] = '\\';
  return argument;
}

}  // namespace orv::platform
