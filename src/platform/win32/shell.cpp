#include "platform/shell.h"

#include <windows.h>
#include <shellapi.h>

#include "base/utf8.h"
#include "platform/child_process.h"
#include "platform/win32/wide.h"

namespace orv::platform {

MaybeError start_text_editor(const std::filesystem::path& file) {
  ChildOptions o;
  o.program = L"notepad.exe";
  o.args = {path_text(file)};
  o.detached = true;
  auto child = spawn_child(o);
  if (!child) {
    // spawn_child words it as "program: error"; callers want the system's text alone.
    const std::string& e = child.error();
    auto pos = e.find(": ");
    return pos == std::string::npos ? e : e.substr(pos + 2);
  }
  return std::nullopt;
}

void open_address(std::string_view address) {
  std::wstring w = win::widen(address);
  ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void open_folder_native(const std::filesystem::path& folder) {
  ChildOptions o;
  o.program = L"explorer";
  o.args = {path_text(folder)};
  o.detached = true;
  (void)spawn_child(o);
}

}  // namespace orv::platform
