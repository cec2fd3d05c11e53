// The window on Windows: a borderless Win32 window with a WGL OpenGL 3.3 core context,
// input through ImGui's Win32 glue.
#include "platform/win32/ui_win32_shell.h"

#include <string>

#include <windows.h>
#include <imgui.h>
#include <imgui_impl_win32.h>

#include "platform/win32/wide.h"
#include "platform/window_shell.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace orv::platform {

namespace {

constexpr UINT WM_ORV_REPAINT = WM_APP + 1;
constexpr const wchar_t* CLASS_NAME = L"OrvandelWindow";

// WGL_ARB_create_context / WGL_ARB_pixel_format constants (wglext.h is not in mingw's set).
constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x00000001;
constexpr int WGL_CONTEXT_FLAGS_ARB = 0x2094;
constexpr int WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB = 0x0002;
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

// The system's text for the step that failed. Taken before the window is destroyed: that
// runs the window's own messages, which set the thread's last error anew.
Err fail_destroying(HWND hwnd, const std::string& what) {
  const DWORD code = GetLastError();
  DestroyWindow(hwnd);
  return err(what + win::win_error_text(code));
}

bool g_close = false;

// The mouse buttons as each frame sees them. ImGui 1.86's Win32 glue sets a button's state
// straight from its down and up messages, so a press released before the next frame (a
// touchpad tap, a quick click while the window sleeps between frames) was never seen: a
// press is kept for the frame after it, as the toolkit's GLFW glue does.
class MouseButtons {
 public:
  // Notes a button's down and up messages.
  void note(UINT msg, WPARAM wp) {
    const int b = button_of(msg, wp);
    if (b < 0) return;
    const bool down = msg != WM_LBUTTONUP && msg != WM_RBUTTONUP && msg != WM_MBUTTONUP && msg != WM_XBUTTONUP;
    down_[b] = down;
    if (down) pressed_[b] = true;
  }
  // A button let go of outside the messages (the end of a window drag).
  void let_go(int b) { down_[b] = false; }
  // Gives the frame about to start each button as down while it is, or when it was pressed
  // since the last frame; the presses are then forgotten.
  void start_frame(ImGuiIO& io) {
    for (int b = 0; b < COUNT; ++b) {
      io.MouseDown[b] = down_[b] || pressed_[b];
      pressed_[b] = false;
    }
  }

 private:
  static constexpr int COUNT = 5;
  static int button_of(UINT msg, WPARAM wp) {
    switch (msg) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_LBUTTONUP: return 0;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
      case WM_RBUTTONUP: return 1;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK:
      case WM_MBUTTONUP: return 2;
      case WM_XBUTTONDOWN:
      case WM_XBUTTONDBLCLK:
      case WM_XBUTTONUP: return GET_XBUTTON_WPARAM(wp) == XBUTTON1 ? 3 : 4;
      default: return -1;
    }
  }
  bool down_[COUNT] = {};
  bool pressed_[COUNT] = {};
};

MouseButtons g_buttons;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_buttons.note(msg, wp);
  if (ImGui_ImplWin32_WndProcHandler(hwnd, msg, wp, lp)) return 1;
  switch (msg) {
    case WM_CLOSE: g_close = true; return 0;
    case WM_ORV_REPAINT: return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SYSCOMMAND:
      if ((wp & 0xfff0) == SC_KEYMENU) return 0;  // no menu from the Alt key
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class Win32Shell final : public WindowShell {
 public:
  Win32Shell(HWND hwnd, HDC dc, HGLRC rc) : hwnd_(hwnd), dc_(dc), rc_(rc) {
    opengl32_ = GetModuleHandleW(L"opengl32.dll");
  }
  ~Win32Shell() override { ShowWindow(hwnd_, SW_HIDE); }

  void* gl_proc(const char* name) override {
    PROC p = wglGetProcAddress(name);
    auto v = reinterpret_cast<std::intptr_t>(p);
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) p = opengl32_ ? GetProcAddress(opengl32_, name) : nullptr;
    return reinterpret_cast<void*>(p);
  }
  void init_gui_backend() override { ImGui_ImplWin32_Init(hwnd_); }
  void shutdown_gui_backend() override { ImGui_ImplWin32_Shutdown(); }

  void new_gui_frame() override {
    follow_drag();
    ImGui_ImplWin32_NewFrame();
    g_buttons.start_frame(ImGui::GetIO());
  }

  void wait_events(double timeout_s) override {
    if (dragging_ && timeout_s > 0.016) timeout_s = 0.016;
    DWORD ms = timeout_s <= 0 ? 0 : DWORD(timeout_s * 1000.0 + 0.5);
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
      MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) g_close = true;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }

  bool close_requested() const override { return g_close; }
  void swap_buffers() override { SwapBuffers(dc_); }
  void framebuffer_size(int& w, int& h) const override {
    RECT r{};
    GetClientRect(hwnd_, &r);
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
  void request_close() override { g_close = true; }
  void minimise() override { ShowWindow(hwnd_, SW_MINIMIZE); }

  void start_drag() override {
    POINT p{};
    GetCursorPos(&p);
    RECT r{};
    GetWindowRect(hwnd_, &r);
    drag_cursor_ = p;
    drag_win_ = POINT{r.left, r.top};
    dragging_ = true;
    SetCapture(hwnd_);
  }

  std::optional<bool> focused() const override { return GetForegroundWindow() == hwnd_; }

  RepaintHandle repaint_handle() override {
    HWND h = hwnd_;
    return [h] { PostMessageW(h, WM_ORV_REPAINT, 0, 0); };
  }

 private:
  void follow_drag() {
    if (!dragging_) return;
    if (!(GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000)) {
      dragging_ = false;
      if (GetCapture() == hwnd_) ReleaseCapture();
      ImGui::GetIO().MouseDown[0] = false;
      g_buttons.let_go(0);
      return;
    }
    POINT p{};
    GetCursorPos(&p);
    const int nx = drag_win_.x + (p.x - drag_cursor_.x);
    const int ny = drag_win_.y + (p.y - drag_cursor_.y);
    SetWindowPos(hwnd_, nullptr, nx, ny, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  HWND hwnd_;
  HDC dc_;
  HGLRC rc_;
  HMODULE opengl32_ = nullptr;
  bool dragging_ = false;
  POINT drag_cursor_{}, drag_win_{};
};

HICON make_icon(const WindowOptions& o) {
  if (o.icon_width <= 0 || o.icon_height <= 0 || o.icon_rgba.size() < std::size_t(o.icon_width) * o.icon_height * 4)
    return nullptr;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof(bi);
  bi.bV5Width = o.icon_width;
  bi.bV5Height = -o.icon_height;  // top-down
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_BITFIELDS;
  bi.bV5RedMask = 0x00FF0000;
  bi.bV5GreenMask = 0x0000FF00;
  bi.bV5BlueMask = 0x000000FF;
  bi.bV5AlphaMask = 0xFF000000;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) return nullptr;
  auto* dst = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < std::size_t(o.icon_width) * o.icon_height; ++i) {
    dst[i * 4 + 0] = o.icon_rgba[i * 4 + 2];
    dst[i * 4 + 1] = o.icon_rgba[i * 4 + 1];
    dst[i * 4 + 2] = o.icon_rgba[i * 4 + 0];
    dst[i * 4 + 3] = o.icon_rgba[i * 4 + 3];
  }
  HBITMAP mask = CreateBitmap(o.icon_width, o.icon_height, 1, 1, nullptr);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

}  // namespace

namespace win {

LRESULT CALLBACK shell_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return window_proc(hwnd, msg, wp, lp); }

std::unique_ptr<WindowShell> shell_for_window(HWND hwnd) {
  return std::unique_ptr<WindowShell>(new Win32Shell(hwnd, nullptr, nullptr));
}

}  // namespace win

Result<std::unique_ptr<WindowShell>> create_window_shell(const WindowOptions& o) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HICON icon = make_icon(o);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.lpszClassName = CLASS_NAME;
  if (!RegisterClassExW(&wc)) return err("couldn't register the window class: " + win::win_error_text(GetLastError()));

  DWORD style = WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU;
  if (o.decorated) style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  if (o.resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  RECT r{0, 0, o.width, o.height};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const int ww = r.right - r.left, wh = r.bottom - r.top;
  const int sx = (GetSystemMetrics(SM_CXSCREEN) - ww) / 2;
  const int sy = (GetSystemMetrics(SM_CYSCREEN) - wh) / 2;
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, CLASS_NAME, win::widen(o.title).c_str(), style, sx > 0 ? sx : 0,
                              sy > 0 ? sy : 0, ww, wh, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return err("couldn't create the window: " + win::win_error_text(GetLastError()));

  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  int pf = ChoosePixelFormat(dc, &pfd);
  if (!pf || !SetPixelFormat(dc, pf, &pfd)) return fail_destroying(hwnd, "couldn't set up OpenGL for the window: ");
  HGLRC legacy = wglCreateContext(dc);
  if (!legacy || !wglMakeCurrent(dc, legacy)) return fail_destroying(hwnd, "couldn't create an OpenGL context: ");
  auto create_attribs =
      reinterpret_cast<CreateContextAttribs>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
  HGLRC rc = nullptr;
  if (create_attribs) {
    const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                           3,
                           WGL_CONTEXT_MINOR_VERSION_ARB,
                           3,
                           WGL_CONTEXT_PROFILE_MASK_ARB,
                           WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                           WGL_CONTEXT_FLAGS_ARB,
                           WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                           0};
    rc = create_attribs(dc, nullptr, attribs);
  }
  if (rc) {
    wglMakeCurrent(dc, rc);
    wglDeleteContext(legacy);
  } else {
    rc = legacy;  // the renderer reports it when this context lacks OpenGL 3.3
  }
  ShowWindow(hwnd, SW_SHOWDEFAULT);
  UpdateWindow(hwnd);
  return std::unique_ptr<WindowShell>(new Win32Shell(hwnd, dc, rc));
}

}  // namespace orv::platform
