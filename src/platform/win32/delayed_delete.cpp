#include "platform/delayed_delete.h"

#include <windows.h>

#include "base/utf8.h"
#include "platform/win32/wide.h"

namespace orv::platform {

MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds) {
  std::vector<std::string> texts;
  for (const std::filesystem::path& f : files) texts.push_back(path_text(f));
  // The line goes to cmd as it is: its own quoting rules, not those of CommandLineToArgvW.
  std::wstring line = L"cmd " + win::widen(delayed_delete_command_line(texts, pause_seconds));
  wchar_t system[MAX_PATH] = {};
  UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  std::wstring program = (n > 0 && n < MAX_PATH) ? std::wstring(system, n) + L"\\cmd.exe" : std::wstring();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi))
    return "cmd: " + win::win_error_text(::GetLastError());
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return std::nullopt;
}

}  // namespace orv::platform
