#pragma once
// Opening the launcher's window and running it until it closes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/window_shell.h"
#include "ui/render/gui_context.h"

namespace orv::ui {

// The application the window runs: one update per frame on the main thread.
class WindowApp {
 public:
  virtual ~WindowApp() = default;
  virtual void update(GuiContext& ctx) = 0;
  // Runs before each frame begins, when the toolkit's fonts may still change.
  virtual void before_frame() {}
  // Opaque black unless the application says otherwise.
  virtual void clear_color(float rgba[4]) const {
    rgba[0] = rgba[1] = rgba[2] = 0.f;
    rgba[3] = 1.f;
  }
};

// Called once, after the window and its OpenGL context exist.
using AppCreator = std::function<std::unique_ptr<WindowApp>(GuiContext&)>;

// The fixed options of the launcher's window, with the embedded 64 x 64 icon decoded.
platform::WindowOptions launcher_window_options();

// Runs the window. Returns the shell's error when the window or its context cannot be
// created; when the window closes the process ends at once (other threads are not waited for).
MaybeError run_window(const platform::WindowOptions& options, AppCreator creator);

}  // namespace orv::ui
