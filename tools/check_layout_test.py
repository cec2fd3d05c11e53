#!/usr/bin/env python3
"""Tests of check_layout.py and of the layers' include roots.

usage: check_layout_test.py ROOTS CXX

ROOTS is the build's folder of include roots, CXX the C++ compiler. Each line of the table
below goes into a file of its own in a temporary source tree, the check runs once over the
tree with the build's include roots, and the files it refuses must be exactly the lines marked
refused. Then the compiler's preprocessor shows which layers each include root lets through.
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(os.path.dirname(TOOLS), "src")
ROOTS = CXX = None

# The layers each layer may include besides itself.
LAYERS_UNDER = {
    "base": [],
    "platform": ["base"],
    "core": ["base", "platform"],
    "install": ["base", "platform", "core"],
    "game": ["base", "platform", "core"],
    "reports": ["base", "platform", "core", "game"],
    "ui": ["base", "platform", "core", "install", "game", "reports"],
    "app": ["base", "platform", "core", "install", "game", "reports", "ui"],
}

REFUSED, ALLOWED = True, False
# (file, its text, refused?); "*" in the file's name stands for a name of its own.
CASES = [
    # OS headers in portable code, however they are spelt.
    ("game/*.cpp", "#include <windows.h>", REFUSED),
    ("game/*.cpp", "# include <windows.h>", REFUSED),
    ("game/*.cpp", "#   include   <windows.h>", REFUSED),
    ("game/*.cpp", "#\tinclude\t<windows.h>", REFUSED),
    ("game/*.cpp", "  #  include <windows.h>", REFUSED),
    ("game/*.cpp", "#include<windows.h>", REFUSED),
    ("game/*.cpp", "#include <Windows.h>", REFUSED),
    ("game/*.cpp", "#include <WINDOWS.H>", REFUSED),
    ("game/*.cpp", '#include "windows.h"', REFUSED),
    ("game/*.cpp", '#include "Windows.h"', REFUSED),
    ("game/*.cpp", "#/* */include <windows.h>", REFUSED),
    ("game/*.cpp", "#include /* the OS */ <windows.h>", REFUSED),
    ("game/*.cpp", "#\\\ninclude <windows.h>", REFUSED),
    ("game/*.cpp", "/* a comment\n over lines */ #include <windows.h>", REFUSED),
    ("game/*.cpp", "#define OS_HEADER <windows.h>\n#include OS_HEADER", REFUSED),
    ("game/*.h", "#include_next <windows.h>", REFUSED),
    ("core/*.cpp", "#include <winhttp.h>", REFUSED),
    ("core/*.cpp", "#include <bcrypt.h>", REFUSED),
    ("core/*.cpp", "#include <shlobj.h>", REFUSED),
    ("core/*.cpp", "#include <tlhelp32.h>", REFUSED),
    ("core/*.cpp", "#include <pthread.h>", REFUSED),
    ("core/*.cpp", "#include <dlfcn.h>", REFUSED),
    ("core/*.cpp", "#include <unistd.h>", REFUSED),
    ("core/*.cpp", "#include <fcntl.h>", REFUSED),
    ("core/*.cpp", "#include <dirent.h>", REFUSED),
    ("core/*.cpp", "#include <signal.h>", REFUSED),
    ("core/*.cpp", "#include <sys/stat.h>", REFUSED),
    ("core/*.cpp", "#include <sys/wait.h>", REFUSED),
    ("core/*.cpp", "#include <curl/curl.h>", REFUSED),
    ("core/*.cpp", "#include <openssl/evp.h>", REFUSED),
    ("core/*.cpp", "#include <zlib.h>", REFUSED),
    ("core/*.cpp", "#include <unzip.h>", REFUSED),
    ("base/*.h", "#include <stdio.h>", REFUSED),
    ("install/*.cpp", "#include <toml++/toml.h>", REFUSED),
    ("app/*.cpp", "#include <fmt/format.h>", REFUSED),
    # OS tests in portable code, in every conditional form.
    ("reports/*.cpp", "#ifdef _WIN32", REFUSED),
    ("reports/*.cpp", "# ifdef _WIN32", REFUSED),
    ("reports/*.cpp", "#ifndef _WIN32", REFUSED),
    ("reports/*.cpp", "#if defined(_WIN32)", REFUSED),
    ("reports/*.cpp", "#if defined _WIN32", REFUSED),
    ("reports/*.cpp", "#if !defined(_WIN32)", REFUSED),
    ("reports/*.cpp", "#if _WIN32", REFUSED),
    ("reports/*.cpp", "#if defined(__SSE2__) && defined(_WIN64)", REFUSED),
    ("reports/*.cpp", "#if 0\n#elif defined(__linux__)", REFUSED),
    ("reports/*.cpp", "#ifdef __linux__", REFUSED),
    ("reports/*.cpp", "#ifdef _MSC_VER", REFUSED),
    ("reports/*.cpp", "#if _MSC_VER >= 1930", REFUSED),
    ("reports/*.cpp", "#ifdef __APPLE__", REFUSED),
    ("reports/*.cpp", "#ifdef __unix__", REFUSED),
    ("reports/*.cpp", "#ifdef __MINGW32__", REFUSED),
    ("reports/*.cpp", "#ifdef WIN32", REFUSED),
    ("reports/*.cpp", "#ifdef _WIN64", REFUSED),
    ("reports/*.cpp", "#if __has_include(<windows.h>)", REFUSED),
    ("reports/*.cpp", "#if 0\n#elifdef _WIN32", REFUSED),
    ("game/*.cpp", "#if defined(__SSE2__)", REFUSED),
    # Upward, sideways and relative includes of the project's own headers.
    ("game/*.cpp", '#include "../install/plan.h"', REFUSED),
    ("game/*.cpp", '#include "core/../install/plan.h"', REFUSED),
    ("game/*.cpp", '#include "./game/launch.h"', REFUSED),
    ("game/*.cpp", '#include "game//launch.h"', REFUSED),
    ("game/*.cpp", '#include "core\\..\\install\\plan.h"', REFUSED),
    ("game/*.cpp", '#include "/usr/include/windows.h"', REFUSED),
    ("game/*.cpp", '#include "install/plan.h"', REFUSED),
    ("install/*.cpp", '#include "game/launch.h"', REFUSED),
    ("reports/*.cpp", '#include "install/plan.h"', REFUSED),
    ("core/*.cpp", '#include "ui/app.h"', REFUSED),
    ("base/*.cpp", '#include "platform/thread.h"', REFUSED),
    ("game/*.cpp", '#include "launch.h"', REFUSED),
    ("game/*.cpp", "#include <core/config.h>", REFUSED),
    ("platform/*.cpp", '#include "../base/result.h"', REFUSED),
    ("platform/posix/*.cpp", '#include "core/config.h"', REFUSED),
    # The GUI toolkit outside the window.
    ("game/*.cpp", "#include <imgui.h>", REFUSED),
    ("platform/posix/*.cpp", "#include <imgui.h>", REFUSED),
    ("platform/win32/*.cpp", "#include <imgui_impl_win32.h>", REFUSED),
    ("platform/posix/*.cpp", "#include <GLFW/glfw3.h>", REFUSED),
    ("ui/*.cpp", "#include <GLFW/glfw3.h>", REFUSED),
    # What each layer may include.
    ("game/*.cpp", "#include <string>", ALLOWED),
    ("game/*.cpp", "# include <filesystem>", ALLOWED),
    ("game/*.cpp", '#include "game/launch.h"', ALLOWED),
    ("game/*.cpp", '#include "core/config.h"', ALLOWED),
    ("game/*.cpp", '#include "platform/thread.h"', ALLOWED),
    ("game/*.cpp", '#include "base/result.h"', ALLOWED),
    ("game/*.cpp", '#include "build_config.h"', ALLOWED),
    ("game/*.cpp", "#include <toml++/toml.h>", ALLOWED),
    ("game/*.cpp", "#pragma once\n#define NAME 1\n#undef NAME", ALLOWED),
    ("game/*.cpp", "#if 0\n#endif", ALLOWED),
    ("game/*.cpp", "// #include <windows.h>\n/* #ifdef _WIN32 */", ALLOWED),
    ("game/*.cpp", '/*\n#include <windows.h>\n*/', ALLOWED),
    ("game/*.cpp", 'const char* s = "#include <windows.h> /*";\nint n = 1\'000;', ALLOWED),
    ("game/*.cpp", 'const char* s = R"(\n#include <windows.h>\n#ifdef _WIN32\n)";', ALLOWED),
    ("install/*.cpp", "#include <nlohmann/json.hpp>", ALLOWED),
    ("reports/*.cpp", '#include "game/launch.h"', ALLOWED),
    ("reports/*.cpp", "#if defined(__SSE2__)\n#include <emmintrin.h>\n#endif", ALLOWED),
    ("ui/*.cpp", "#include <imgui.h>", ALLOWED),
    ("ui/*.cpp", '#include "install/download.h"', ALLOWED),
    ("app/*.cpp", '#include "ui/app.h"', ALLOWED),
    ("platform/*.cpp", "#ifdef _WIN32\n#include <windows.h>\n#endif", ALLOWED),
    ("platform/posix/*.cpp", "#include <curl/curl.h>\n#include <sys/stat.h>\n#include <dlfcn.h>", ALLOWED),
    ("platform/win32/*.cpp", "#include <Windows.h>\n#include <bcrypt.h>\n#include <zip.h>", ALLOWED),
    ("platform/posix/ui_*.cpp", "#include <imgui.h>\n#include <GLFW/glfw3.h>", ALLOWED),
    ("platform/win32/ui_*.cpp", "#include <imgui_impl_win32.h>", ALLOWED),
    ("platform/*.h", '#include "base/result.h"', ALLOWED),
]


def check_tree(files):
    """Runs the check over a temporary source tree of `files` (path under src: text)."""
    with tempfile.TemporaryDirectory() as tree:
        src = os.path.join(tree, "src")
        for layer in LAYERS_UNDER:
            os.makedirs(os.path.join(src, layer))
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as f:
                f.write(text)
        return subprocess.run([sys.executable, os.path.join(TOOLS, "check_layout.py"), src, ROOTS],
                              capture_output=True, text=True)


class LayoutCheck(unittest.TestCase):
    def test_refuses_exactly_the_lines_marked_refused(self):
        files = {pattern.replace("*", f"case{n}"): (text, refused)
                 for n, (pattern, text, refused) in enumerate(CASES)}
        run = check_tree({path: f"// before\n{text}\n// after\n" for path, (text, _) in files.items()})
        self.assertEqual(run.returncode, 1, run.stderr)
        for path, (text, refused) in files.items():
            with self.subTest(text=text, file=path):
                self.assertEqual(f"src/{path}:" in run.stdout, refused, run.stdout)

    def test_refusal_names_the_file_and_line(self):
        run = check_tree({"game/a.cpp": "#include <string>\n/* one\n two */\n#  ifdef _WIN32\n#endif\n"})
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stdout.startswith("src/game/a.cpp:4: #  ifdef _WIN32\n"), run.stdout)

    def test_a_folder_without_an_include_root_is_refused(self):
        run = check_tree({"extras/a.cpp": "#include <string>\n", "a.cpp": "#include <string>\n"})
        self.assertEqual(run.returncode, 1)
        self.assertIn("src/extras/a.cpp:", run.stdout)
        self.assertIn("src/a.cpp:", run.stdout)

    def test_a_tree_of_allowed_lines_passes(self):
        run = check_tree({pattern.replace("*", f"case{n}"): text
                          for n, (pattern, text, refused) in enumerate(CASES) if not refused})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


class IncludeRoots(unittest.TestCase):
    """Each include root lets through its own layer and the layers under it, and no other."""

    def test_each_root_shows_exactly_the_layers_under_it(self):
        probes = {}
        for layer in LAYERS_UNDER:
            headers = sorted(f for f in os.listdir(os.path.join(SRC, layer)) if f.endswith(".h"))
            probes[layer] = f"{layer}/{headers[0]}"
        source = "".join(f'#if __has_include("{h}")\nseen {l}\n#endif\n' for l, h in probes.items())
        for layer, under in LAYERS_UNDER.items():
            with self.subTest(layer=layer):
                with tempfile.TemporaryDirectory() as elsewhere:
                    run = subprocess.run([CXX, "-E", "-P", "-x", "c++", "-nostdinc", "-I",
                                          os.path.join(ROOTS, layer), "-"],
                                         input=source, capture_output=True, text=True, cwd=elsewhere)
                self.assertEqual(run.returncode, 0, run.stderr)
                seen = [line.split()[1] for line in run.stdout.split("\n") if line.startswith("seen ")]
                self.assertEqual(sorted(seen), sorted(under + [layer]))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().split("\n\n")[1])
    ROOTS, CXX = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
