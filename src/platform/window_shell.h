#pragma once
// The native window: one borderless, fixed-size window with an OpenGL 3.3 context, its
// input fed to the GUI toolkit, and the few window commands the launcher needs.
// Implemented by platform/<os>/ui_*_shell.cpp (GLFW on Linux, Win32 + WGL on Windows).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace orv::platform {

struct WindowOptions {
  std::string title = "Orvandel";
  std::string app_id = "Orvandel";
  int width = 1040;  // inner size in points
  int height = 620;
  bool resizable = false;
  bool decorated = false;
  int icon_width = 0;  // RGBA icon, straight alpha; none when empty
  int icon_height = 0;
  std::vector<std::uint8_t> icon_rgba;
};

// Wakes the window's event loop from any thread (a repaint request).
using RepaintHandle = std::function<void()>;

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Address of an OpenGL entry point of the current context; null when absent.
  virtual void* gl_proc(const char* name) = 0;
  // Installs the toolkit's platform glue (input, clipboard, time) in the current GUI context.
  virtual void init_gui_backend() = 0;
  virtual void shutdown_gui_backend() = 0;
  // Starts a GUI frame: display size, input and clock.
  virtual void new_gui_frame() = 0;
  // Waits for input or a repaint request for at most `timeout_s` seconds.
  virtual void wait_events(double timeout_s) = 0;
  virtual bool close_requested() const = 0;
  virtual void swap_buffers() = 0;
  virtual void framebuffer_size(int& w, int& h) const = 0;

  // Window commands (main thread).
  virtual void request_close() = 0;
  virtual void minimise() = 0;
  // Moves the window with the pointer while the primary button stays down.
  virtual void start_drag() = 0;
  // Whether the window has the keyboard focus; none when the system does not say.
  virtual std::optional<bool> focused() const = 0;
  virtual RepaintHandle repaint_handle() = 0;
};

// Creates the window with its context current on the calling thread.
Result<std::unique_ptr<WindowShell>> create_window_shell(const WindowOptions& options);

}  // namespace orv::platform
