#include "platform/delayed_delete.h"

#include "platform/child_process.h"

namespace orv::platform {

MaybeError start_delayed_delete(const std::vector<std::filesystem::path>& files, int pause_seconds) {
  ChildOptions o;
  o.program = "/bin/sh";
  // The script is fixed; the pause and the paths arrive as $1, $2 ...
  o.args = {"-c", "sleep \"$1\"; shift; exec rm -f -- \"$@\"", "orvandel-remove", std::to_string(pause_seconds)};
  for (const std::filesystem::path& f : files) o.args.push_back(f.string());
  o.detached = true;
  o.null_output = true;
  Result<ChildProcess, FileError> child = spawn_child(o);
  if (!child) return child.error().text();
  return std::nullopt;
}

}  // namespace orv::platform
