#pragma once
// The one function the window module exports: the window's run from the process's own
// command line, start-up included, returning the exit code.
namespace orv {

inline constexpr const char* WINDOW_MODULE_ENTRY = "orvandel_window_main";
using WindowModuleEntry = int (*)(int argc, char** argv);

}  // namespace orv
