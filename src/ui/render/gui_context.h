#pragma once
// What the application sees of the window shell during a frame: the clock, window
// commands (they take effect after the frame), repaint requests and screenshots.
#include <limits>
#include <optional>
#include <string_view>

#include "platform/window_shell.h"
#include "ui/render/png.h"

namespace orv::ui {

class GuiContext {
 public:
  explicit GuiContext(platform::WindowShell* shell) : shell_(shell) {
    if (shell_) repaint_ = shell_->repaint_handle();
  }

  // The window clock: seconds since the window opened (the toolkit's input time).
  double time() const;

  // Thread-safe: wakes the window for a frame now. Copy the handle into threads.
  platform::RepaintHandle repaint_handle() const {
    return repaint_ ? repaint_ : [] {};
  }
  void request_repaint() const {
    if (repaint_) repaint_();
  }
  // Main thread: the next frame comes no later than `seconds` from now.
  void request_repaint_after(double seconds) {
    if (seconds < repaint_after_) repaint_after_ = seconds;
  }

  void close() { close_ = true; }
  void minimise() {
    if (shell_) shell_->minimise();
  }
  void start_drag() {
    if (shell_) shell_->start_drag();
  }
  // None when the system does not report the focus.
  std::optional<bool> focused() const { return shell_ ? shell_->focused() : std::nullopt; }

  // Asks for a picture of this frame; it arrives with a later frame (take_screenshot).
  void request_screenshot() { screenshot_wanted_ = true; }
  std::optional<RgbaImage> take_screenshot() {
    std::optional<RgbaImage> out = std::move(delivered_);
    delivered_.reset();
    return out;
  }

  void copy_text(std::string_view text) const;

  // ---- used by the window loop
  void begin_frame() { repaint_after_ = std::numeric_limits<double>::infinity(); }
  bool close_requested() const { return close_; }
  double repaint_after() const { return repaint_after_; }
  bool screenshot_wanted() const { return screenshot_wanted_; }
  void deliver_screenshot(RgbaImage img) {
    screenshot_wanted_ = false;
    delivered_ = std::move(img);
  }
  bool has_delivery() const { return delivered_.has_value(); }

 private:
  platform::WindowShell* shell_ = nullptr;
  platform::RepaintHandle repaint_;
  double repaint_after_ = std::numeric_limits<double>::infinity();
  bool close_ = false;
  bool screenshot_wanted_ = false;
  std::optional<RgbaImage> delivered_;
};

}  // namespace orv::ui
