#include "platform/shell.h"

#include <string>

#include "platform/child_process.h"

namespace orv::platform {

namespace {

// Starts a program with one argument, detached; the error is the system's text alone.
MaybeError start_detached(const std::string& program, const std::string& arg) {
  ChildOptions o;
  o.program = program;
  o.args = {arg};
  o.detached = true;
  auto child = spawn_child(o);
  if (!child) return child.error().reason;
  return std::nullopt;
}

}  // namespace

MaybeError start_text_editor(const std::filesystem::path& file) { return start_detached("xdg-open", file.string()); }

void open_address(std::string_view address) { (void)start_detached("xdg-open", std::string(address)); }

void open_folder_native(const std::filesystem::path& folder) { (void)start_detached("xdg-open", folder.string()); }

}  // namespace orv::platform
