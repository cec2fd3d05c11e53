#include "platform/shell.h"

#include <windows.h>
#include <shellapi.h>

#include "base/utf8.h"
#include "platform/child_process.h"
#include "platform/win32/system_programs.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

// Starts a system program with one argument, detached; the error is the system's text alone.
MaybeError start_detached(const Result<std::filesystem::path>& program, const std::filesystem::path& argument) {
  if (!program) return program.error();
  ChildOptions o;
  o.program = *program;
  o.args = {path_text(argument)};
  o.detached = true;
  auto child = spawn_child(o);
  if (!child) return child.error().reason;
  return std::nullopt;
}

}  // namespace

MaybeError start_text_editor(const std::filesystem::path& file) {
  return start_detached(win::system_program(L"notepad.exe"), file);
}

// The main thread is in a single-threaded COM apartment from the start of the process
// (prepare_process), as the shell's handlers of an address may need.
void open_address(std::string_view address) {
  std::wstring w = win::widen(address);
  ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void open_folder_native(const std::filesystem::path& folder) {
  (void)start_detached(win::windows_program(L"explorer.exe"), folder);
}

}  // namespace orv::platform
