// The window on Linux: GLFW with an OpenGL 3.3 core context, input through ImGui's GLFW glue.
#include <atomic>
#include <string>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include "platform/window_shell.h"

namespace orv::platform {

namespace {

std::string g_glfw_error;

void on_glfw_error(int code, const char* text) {
  g_glfw_error = std::string(text ? text : "unknown error") + " (GLFW error " + std::to_string(code) + ")";
}

class GlfwShell final : public WindowShell {
 public:
  explicit GlfwShell(GLFWwindow* w) : window_(w) {}
  ~GlfwShell() override {
    // The process ends right after the window; GLFW is left for the system to clean up
    // so that late repaint requests from other threads stay harmless.
    glfwHideWindow(window_);
  }

  void* gl_proc(const char* name) override { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }
  void init_gui_backend() override { ImGui_ImplGlfw_InitForOpenGL(window_, true); }
  void shutdown_gui_backend() override { ImGui_ImplGlfw_Shutdown(); }

  void new_gui_frame() override {
    follow_drag();
    ImGui_ImplGlfw_NewFrame();
  }

  void wait_events(double timeout_s) override {
    if (dragging_) timeout_s = std::min(timeout_s, 0.016);
    if (timeout_s <= 0) glfwPollEvents();
    else glfwWaitEventsTimeout(timeout_s);
  }

  bool close_requested() const override { return glfwWindowShouldClose(window_); }
  void swap_buffers() override { glfwSwapBuffers(window_); }
  void framebuffer_size(int& w, int& h) const override { glfwGetFramebufferSize(window_, &w, &h); }
  void request_close() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }
  void minimise() override { glfwIconifyWindow(window_); }

  void start_drag() override {
    double cx = 0, cy = 0;
    int wx = 0, wy = 0;
    glfwGetCursorPos(window_, &cx, &cy);
    glfwGetWindowPos(window_, &wx, &wy);
    drag_cursor_x_ = wx + cx;
    drag_cursor_y_ = wy + cy;
    drag_win_x_ = wx;
    drag_win_y_ = wy;
    dragging_ = true;
  }

  std::optional<bool> focused() const override { return glfwGetWindowAttrib(window_, GLFW_FOCUSED) != 0; }

  RepaintHandle repaint_handle() override {
    return [] { glfwPostEmptyEvent(); };
  }

 private:
  void follow_drag() {
    if (!dragging_) return;
    if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) {
      dragging_ = false;
      return;
    }
    double cx = 0, cy = 0;
    int wx = 0, wy = 0;
    glfwGetCursorPos(window_, &cx, &cy);
    glfwGetWindowPos(window_, &wx, &wy);
    const double sx = wx + cx, sy = wy + cy;  // the pointer on the screen
    const int nx = drag_win_x_ + int(sx - drag_cursor_x_);
    const int ny = drag_win_y_ + int(sy - drag_cursor_y_);
    if (nx != wx || ny != wy) glfwSetWindowPos(window_, nx, ny);
  }

  GLFWwindow* window_;
  bool dragging_ = false;
  double drag_cursor_x_ = 0, drag_cursor_y_ = 0;
  int drag_win_x_ = 0, drag_win_y_ = 0;
};

}  // namespace

Result<std::unique_ptr<WindowShell>> create_window_shell(const WindowOptions& o) {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) return err("couldn't start the window system: " + g_glfw_error);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, o.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, o.decorated ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, o.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, o.app_id.c_str());
  GLFWwindow* w = glfwCreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
  if (!w) return err("couldn't create the window: " + g_glfw_error);
  glfwMakeContextCurrent(w);
  glfwSwapInterval(0);
  if (o.icon_width > 0 && o.icon_height > 0 && o.icon_rgba.size() >= std::size_t(o.icon_width) * o.icon_height * 4) {
    GLFWimage img{o.icon_width, o.icon_height, const_cast<unsigned char*>(o.icon_rgba.data())};
    glfwSetWindowIcon(w, 1, &img);
  }
  return std::unique_ptr<WindowShell>(new GlfwShell(w));
}

}  // namespace orv::platform
