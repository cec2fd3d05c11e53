// The Windows window shell's input: what each frame of the GUI toolkit sees of the mouse
// buttons, driven by posting the window's messages as the system would.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <memory>

#include <windows.h>
#include <imgui.h>

#include "platform/win32/ui_win32_shell.h"

namespace orv {
namespace {

// A message-only window with the shell's own window procedure and a shell over it, in a
// toolkit context of its own: no screen is needed.
class ShellInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    WNDCLASSW wc{};
    wc.lpfnWndProc = platform::win::shell_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = CLASS;
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, CLASS, L"shell input", 0, 0, 0, 100, 100, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(hwnd_) << GetLastError();
    shell_ = platform::win::shell_for_window(hwnd_);
    shell_->init_gui_backend();
    frame();  // the state before any message
  }
  void TearDown() override {
    if (shell_) shell_->shutdown_gui_backend();
    shell_.reset();
    if (hwnd_) DestroyWindow(hwnd_);
    UnregisterClassW(CLASS, GetModuleHandleW(nullptr));
    ImGui::DestroyContext();
  }
  void post(UINT msg, WPARAM wp = 0) { ASSERT_TRUE(PostMessageW(hwnd_, msg, wp, MAKELPARAM(10, 10))); }
  // Handles what was posted, then runs one frame; what the frame saw of each button.
  struct Seen {
    bool clicked, down, released;
  };
  Seen frame(ImGuiMouseButton button = ImGuiMouseButton_Left) {
    shell_->wait_events(0);
    shell_->new_gui_frame();
    ImGui::NewFrame();
    const Seen seen{ImGui::IsMouseClicked(button), ImGui::IsMouseDown(button), ImGui::IsMouseReleased(button)};
    ImGui::EndFrame();
    return seen;
  }

  static constexpr const wchar_t* CLASS = L"OrvandelShellInputTest";
  HWND hwnd_ = nullptr;
  std::unique_ptr<platform::WindowShell> shell_;
};

// A press and its release handled before the next frame (a touchpad tap, a quick click while
// the window sleeps between frames) is a click: that frame sees the button down, the next one
// sees it released.
TEST_F(ShellInput, APressReleasedBeforeTheNextFrameIsStillAClick) {
  struct Case {
    const char* name;
    UINT down, up;
    WPARAM wp;
    ImGuiMouseButton button;
  };
  const Case cases[] = {
      {"left", WM_LBUTTONDOWN, WM_LBUTTONUP, 0, ImGuiMouseButton_Left},
      {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, 0, ImGuiMouseButton_Right},
      {"a second click of a double click", WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0, ImGuiMouseButton_Left},
      {"the first extra button", WM_XBUTTONDOWN, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    post(c.down, c.wp);
    post(c.up, c.wp);
    const Seen pressed = frame(c.button);
    EXPECT_TRUE(pressed.clicked);
    EXPECT_TRUE(pressed.down);
    const Seen after = frame(c.button);
    EXPECT_TRUE(after.released);
    EXPECT_FALSE(after.down);
    EXPECT_FALSE(frame(c.button).down);
  }
}

// A press held over several frames stays down until its release, which the next frame sees.
TEST_F(ShellInput, AButtonHeldStaysDownUntilItsRelease) {
  post(WM_LBUTTONDOWN, MK_LBUTTON);
  EXPECT_TRUE(frame().clicked);
  const Seen held = frame();
  EXPECT_TRUE(held.down);
  EXPECT_FALSE(held.clicked);
  post(WM_LBUTTONUP);
  const Seen released = frame();
  EXPECT_TRUE(released.released);
  EXPECT_FALSE(released.down);
}

}  // namespace
}  // namespace orv
#endif  // _WIN32
