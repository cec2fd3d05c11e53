#!/usr/bin/env bash
# The rules the include roots cannot see: OS headers and OS tests only under src/platform,
# the GUI toolkit only in the window (src/ui and the window shells).
set -u
cd "$(dirname "$0")/../src" || exit 2
status=0
os=$(grep -rnE '#include <(windows|winhttp|shlobj|tlhelp32|unistd|fcntl|dirent)\.h>|#include <sys/|#if(def)? .*_WIN32|defined\(_WIN32\)' \
       --include='*.h' --include='*.cpp' . | grep -v '^\./platform/')
if [ -n "$os" ]; then echo "OS-specific code outside src/platform:"; echo "$os"; status=1; fi
gui=$(grep -rnE '#include <(imgui|GLFW)' --include='*.h' --include='*.cpp' . | grep -vE '^\./ui/|^\./platform/(posix|win32)/ui_')
if [ -n "$gui" ]; then echo "GUI toolkit outside the window:"; echo "$gui"; status=1; fi
exit $status
