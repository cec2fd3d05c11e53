#include "app/startup.h"

#include "platform/self.h"

namespace orv {

StartOptions read_start_options(const Args& args) {
  StartOptions o;
  if (args.empty()) return o;
  o.demo_state = flag_value(args, "--demo");
  o.screenshot_path = flag_value(args, "--screenshot");
  o.icon_path = flag_value(args, "--write-icon");
  return o;
}

fs::path launcher_folder() {
  const auto exe = platform::current_exe_path();
  if (!exe || !exe->has_parent_path() || exe->parent_path().empty()) return fs::path(".");
  return exe->parent_path();
}

namespace {
std::optional<SettledMove> settled_at_start;
}  // namespace

LauncherConfig launcher_config() {
  const fs::path dir = launcher_folder();
  // A move that was interrupted (the window closed, the process killed) is finished or
  // undone first, so the settings name the one folder that holds the install.
  settled_at_start = finish_interrupted_move(dir);
  return resolve_config(dir, read_settings(dir));
}

const std::optional<SettledMove>& move_settled_at_start() { return settled_at_start; }

}  // namespace orv
