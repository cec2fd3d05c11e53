#pragma once
// The Win32 window shell's own parts, for the tests that drive its input without a screen.
#include <memory>

#include <windows.h>

#include "platform/window_shell.h"

namespace orv::platform::win {

// The window procedure of the shell's window: the GUI toolkit's input glue, the shell's own
// record of the mouse buttons, closing and the repaint request.
LRESULT CALLBACK shell_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// A shell over a window made elsewhere with shell_window_proc (a message-only window): its
// input and frames, without OpenGL.
std::unique_ptr<WindowShell> shell_for_window(HWND hwnd);

}  // namespace orv::platform::win
