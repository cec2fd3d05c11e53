#pragma once
// `--tool settings|log`: the mod's settings file or its connection log in Notepad.
#include "core/cli.h"

namespace orv {

int run_tool_mode(const Args& args, const LauncherConfig& config);

}  // namespace orv
