// The window in a module beside the executable, loaded only when the window opens: the
// command-line modes start without the GUI toolkit and its libraries.
#include <cstdio>

#include "app/window_entry.h"
#include "app/window_module.h"
#include "base/utf8.h"
#include "platform/module.h"

namespace orv {

int open_window(int argc, char** argv, const LauncherConfig&, const StartOptions&, const Args&) {
  const fs::path file = launcher_folder() / ORVANDEL_WINDOW_MODULE;
  auto module = platform::load_module(file);
  void* entry = module ? module->symbol(WINDOW_MODULE_ENTRY) : nullptr;
  if (!entry) {
    std::string why = module ? std::string("it has no ") + WINDOW_MODULE_ENTRY : module.error();
    std::fprintf(stderr, "Error: the window module %s could not be loaded: %s\n", path_text(file).c_str(), why.c_str());
    return 1;
  }
  // The module starts over from the command line, so that only plain C crosses between
  // the two and a module of another build still runs.
  return reinterpret_cast<WindowModuleEntry>(entry)(argc, argv);
}

}  // namespace orv
