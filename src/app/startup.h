#pragma once
// What every run does before a mode or the window: the start options and the
// configuration from the settings file beside the executable.
#include <filesystem>
#include <optional>
#include <string>

#include "core/cli.h"
#include "core/config.h"
#include "install/relocate.h"

namespace orv {

struct StartOptions {
  std::optional<std::string> demo_state;       // the value of --demo
  std::optional<std::string> screenshot_path;  // the value of --screenshot
  std::optional<std::string> icon_path;        // the value of --write-icon
};

// The start options of a command line (none at all when it is empty).
StartOptions read_start_options(const Args& args);

// The folder of the running executable; "." when it cannot be told.
std::filesystem::path launcher_folder();

// The settings file of the launcher folder, resolved into the run's configuration, once an
// interrupted move of the install has been finished or undone.
LauncherConfig launcher_config();
// The interrupted move that launcher_config finished or undid, if any.
const std::optional<SettledMove>& move_settled_at_start();

}  // namespace orv
