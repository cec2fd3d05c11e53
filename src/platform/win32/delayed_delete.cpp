#include "platform/delayed_delete.h"

#include <windows.h>

#include "base/utf8.h"
#include "platform/win32/system_programs.h"
#include "platform/win32/wide.h"

namespace orv::platform {

MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds) {
  std::vector<std::string> texts;
  for (const std::filesystem::path& f : files) texts.push_back(path_text(f));
  // The line goes to cmd as it is: its own quoting rules, not those of CommandLineToArgvW.
  std::wstring line = L"cmd " + win::widen(delayed_delete_command_line(texts.size(), pause_seconds));
  const Result<std::filesystem::path> program = win::system_program(L"cmd.exe");
  if (!program) return "cmd: " + program.error();
  // The paths travel as variables of the child's environment, inherited from ours for the
  // moment of the start.
  const auto variables = delayed_delete_variables(texts);
  for (const auto& [name, value] : variables)
    ::SetEnvironmentVariableW(win::widen(name).c_str(), win::widen(value).c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL ok = ::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, FALSE,
                                   CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi);
  const DWORD error = ok ? 0 : ::GetLastError();
  for (const auto& [name, value] : variables) ::SetEnvironmentVariableW(win::widen(name).c_str(), nullptr);
  if (!ok) return "cmd: " + win::win_error_text(error);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return std::nullopt;
}

}  // namespace orv::platform
