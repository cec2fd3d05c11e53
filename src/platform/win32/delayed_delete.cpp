#include "platform/delayed_delete.h"

#include <windows.h>

#include "base/utf8.h"
#include "platform/win32/system_programs.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

// A name free of '%' in the same folder for a file whose own name holds one (the running
// launcher can be renamed, though not deleted); the file's own name when it holds none or
// cannot be renamed. Missing files keep their names: deleting them does nothing.
std::wstring name_to_delete(const std::filesystem::path& file) {
  const std::wstring name = file.filename().wstring();
  if (name.find(L'%') == std::wstring::npos) return name;
  for (int n = 1; n < 100; ++n) {
    const std::wstring other = L"orvandel-removed-" + std::to_wstring(n) + file.extension().wstring();
    if (::MoveFileExW(file.c_str(), (file.parent_path() / other).c_str(), 0)) return other;
    if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return name;
}

}  // namespace

MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds) {
  if (files.empty()) return std::nullopt;
  const std::filesystem::path folder = files.front().parent_path();
  // The interpreter takes no network folder as its current one (it would fall back to the
  // Windows folder): such a launcher is left to be deleted by hand.
  if (folder.native().rfind(L"\\\\", 0) == 0) return "cmd: cannot work in the network folder " + path_text(folder);
  std::vector<std::string> names;
  for (const std::filesystem::path& f : files) {
    if (f.parent_path() != folder) return "cmd: the files to delete are not in one folder";
    names.push_back(win::narrow(name_to_delete(f)));
  }
  // The line goes to cmd as it is: its own quoting rules, not those of CommandLineToArgvW.
  std::wstring line = L"cmd " + win::widen(delayed_delete_command_line(names.size(), pause_seconds));
  // The system's own programs, never ones found beside the launcher, in the current
  // folder or on PATH.
  const Result<std::filesystem::path> program = win::system_program(L"cmd.exe");
  if (!program) return "cmd: " + program.error();
  const Result<std::filesystem::path> ping = win::system_program(L"PING.EXE");
  if (!ping) return "cmd: " + ping.error();
  // The names travel as variables of the child's environment, inherited from ours for
  // the moment of the start.
  const auto variables = delayed_delete_variables(path_text(*ping), names);
  for (const auto& [name, value] : variables)
    ::SetEnvironmentVariableW(win::widen(name).c_str(), win::widen(value).c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL ok = ::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, FALSE,
                                   CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, folder.c_str(), &si, &pi);
  const DWORD error = ok ? 0 : ::GetLastError();
  for (const auto& [name, value] : variables) ::SetEnvironmentVariableW(win::widen(name).c_str(), nullptr);
  if (!ok) return "cmd: " + win::win_error_text(error);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return std::nullopt;
}

}  // namespace orv::platform
