#!/usr/bin/env python3
"""Tests of check_layout.py and of the layers' include roots.

usage: check_layout_test.py ROOTS CXX

ROOTS is the build's folder of include roots, CXX the C++ compiler. Each line of the tables
below goes into a file of its own in a temporary source tree, the check runs once over the
tree with the build's include roots, and the files it refuses must be exactly the lines marked
refused. The list of refusals still allowed is tried on trees of its own. Then the compiler's
preprocessor shows which layers each include root lets through.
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

# (name, file, its text, refused?): the other spellings of a directive, the files and the
# headers the include rules reach, and the calls that change the file system. Every tree
# also holds FS_ALIAS, as the real tree's headers hold `fs`.
FS_ALIAS = ("base/fs_alias.h", "#pragma once\n#include <filesystem>\nnamespace fs = std::filesystem;\n")
NAMED_CASES = [
    # A directive's `#` spelt as the digraph `%:`.
    ("digraph include", "game/*.cpp", "%:include <windows.h>", REFUSED),
    ("digraph include with spaces", "game/*.cpp", "%:  include <windows.h>", REFUSED),
    ("digraph include after spaces", "game/*.cpp", "  %: include <unistd.h>", REFUSED),
    ("digraph condition", "game/*.cpp", "%:ifdef _WIN32\n%:endif", REFUSED),
    ("digraph include of an allowed header", "game/*.cpp", "%:include <string>", ALLOWED),
    # Files of every name: an include can name any of them.
    ("header .hh", "game/*.hh", "#include <windows.h>", REFUSED),
    ("header .hxx", "game/*.hxx", "#include <windows.h>", REFUSED),
    ("header .ipp", "game/*.ipp", "#include <windows.h>", REFUSED),
    ("header .tcc", "game/*.tcc", "#include <windows.h>", REFUSED),
    ("header .inc", "game/*.inc", "#ifdef _WIN32\n#endif", REFUSED),
    ("header .inl", "game/*.inl", "#include <unistd.h>", REFUSED),
    ("file without a suffix", "game/*", "#include <windows.h>", REFUSED),
    ("file of another suffix", "game/*.txt", "fs::remove_all(p);", REFUSED),
    # The OS implementations' own headers.
    ("posix header from core", "core/*.cpp", '#include "platform/posix/fd.h"', REFUSED),
    ("win32 header from app", "app/*.cpp", '#include "platform/win32/wide.h"', REFUSED),
    ("posix header from the platform's shared code", "platform/*.cpp", '#include "platform/posix/fd.h"', REFUSED),
    ("posix header from a platform interface header", "platform/*.h", '#include "platform/posix/fd.h"', REFUSED),
    ("win32 header from posix", "platform/posix/*.cpp", '#include "platform/win32/wide.h"', REFUSED),
    ("posix header beside it", "platform/posix/*.cpp", '#include "platform/posix/fd.h"', ALLOWED),
    ("win32 header beside it", "platform/win32/*.cpp", '#include "platform/win32/wide.h"', ALLOWED),
    # Platform interface headers hand no OS or library header to the layers above.
    ("minizip in an interface header", "platform/*.h", "#include <unzip.h>", REFUSED),
    ("zlib in an interface header", "platform/*.h", "#include <zlib.h>", REFUSED),
    ("OS header in an interface header", "platform/*.h", "#include <windows.h>", REFUSED),
    ("POSIX header in an interface header", "platform/*.h", "#include <sys/stat.h>", REFUSED),
    ("library in an interface header .hh", "platform/*.hh", "#include <curl/curl.h>", REFUSED),
    ("standard header in an interface header", "platform/*.h", "#include <filesystem>\n#include <string>", ALLOWED),
    ("library in the platform's shared code", "platform/*.cpp", "#include <zip.h>\n#include <zlib.h>", ALLOWED),
    # std::filesystem's mutators, however the namespace is spelt.
    ("fs alias from a header", "game/*.cpp", "void f(const fs::path& p) { fs::remove_all(p); }", REFUSED),
    ("std::filesystem", "install/*.cpp", "std::filesystem::create_directories(p);", REFUSED),
    ("::std::filesystem", "install/*.cpp", "::std::filesystem::create_directory(p, ec);", REFUSED),
    ("spaces around ::", "install/*.cpp", "std :: filesystem :: remove(p);", REFUSED),
    ("an alias of its own", "install/*.cpp", "namespace stdfs = std::filesystem;\nvoid f() { stdfs::rename(a, b); }",
     REFUSED),
    ("an alias of the alias", "install/*.cpp", "namespace files = fs;\nvoid f() { files::copy_file(a, b); }", REFUSED),
    ("a macro for the namespace", "install/*.cpp", "#define FSNS std::filesystem\nvoid f() { FSNS::remove(p); }",
     REFUSED),
    ("the alias through the program's namespace", "install/*.cpp", "orv::fs::remove_all(p);", REFUSED),
    ("filesystem:: after using namespace std", "core/*.cpp",
     "using namespace std;\nvoid f() { filesystem::remove(p); }", REFUSED),
    ("a using-declaration", "core/*.cpp", "using std::filesystem::remove_all;", REFUSED),
    ("a using-declaration through the alias", "core/*.cpp", "using fs::rename;", REFUSED),
    ("unqualified, found by its argument", "core/*.cpp", "void f(const fs::path& p) { create_directories(p); }",
     REFUSED),
    ("unqualified remove of a path and an error code", "core/*.cpp", "void f() { remove(p, ec); }", REFUSED),
    ("unqualified copy of two paths", "core/*.cpp", "void f() { copy(a, b); }", REFUSED),
    ("unqualified copy with options", "core/*.cpp", "void f() { copy(a, b, fs::copy_options::recursive); }", REFUSED),
    ("a mutator taken as a value", "core/*.cpp", "auto f = &fs::remove_all;", REFUSED),
    ("a member set to a mutator", "core/*.cpp", "void f(Ops& ops) { ops.rename = fs::rename; }", REFUSED),
    ("a call over lines", "core/*.cpp", "void f() {\n  fs::remove_all(\n      p,\n      ec);\n}", REFUSED),
    ("last_write_time with a value", "core/*.cpp", "void f() { fs::last_write_time(p, t); }", REFUSED),
    ("last_write_time with a value and an error code", "core/*.cpp",
     "void f() { std::error_code ec; fs::last_write_time(p, t, ec); }", REFUSED),
    ("last_write_time read", "core/*.cpp", "auto t = fs::last_write_time(p);", ALLOWED),
    ("last_write_time read with an error code", "core/*.cpp",
     "void f() { std::error_code ec, rm; auto t = fs::last_write_time(p, rm); }", ALLOWED),
    ("permissions read", "core/*.cpp", "auto p = fs::status(p).permissions();\nauto o = fs::perms::owner_read;",
     ALLOWED),
    ("copy options and path members", "core/*.cpp",
     "auto o = fs::copy_options::overwrite_existing;\n"
     "void f(fs::path p) { p.remove_filename(); p.replace_extension(); }", ALLOWED),
    ("reading std::filesystem", "core/*.cpp",
     "bool f(const fs::path& p) { std::error_code ec; return fs::exists(p, ec) && fs::is_directory(p); }", ALLOWED),
    # Macros that could hide a name.
    ("a mutator in a macro body", "core/*.cpp", "#define CLEAN(p) fs::remove_all(p)", REFUSED),
    ("a macro naming a mutator", "core/*.cpp", "#define RM remove_all\nvoid f() { fs::RM(p); }", REFUSED),
    ("token pasting", "core/*.cpp", "#define CAT(a, b) a##b", REFUSED),
    ("token pasting spelt %:%:", "core/*.cpp", "#define CAT(a, b) a%:%:b", REFUSED),
    ("stringizing", "core/*.cpp", '#define NAME(x) "gl" #x', ALLOWED),
    # Streams that write.
    ("std::ofstream", "core/*.cpp", "std::ofstream out(p, std::ios::binary);", REFUSED),
    ("std::fstream", "core/*.cpp", "std::fstream io(p);", REFUSED),
    ("std::wofstream", "core/*.cpp", "std::wofstream out(p);", REFUSED),
    ("std::basic_ofstream", "core/*.cpp", "std::basic_ofstream<char> out(p);", REFUSED),
    ("std::filebuf", "core/*.cpp", "std::filebuf buf;", REFUSED),
    ("ofstream after using namespace std", "core/*.cpp", "using namespace std;\nvoid f() { ofstream out(p); }",
     REFUSED),
    ("a using-declaration of ofstream", "core/*.cpp", "using std::ofstream;", REFUSED),
    ("a type alias of ofstream", "core/*.cpp", "using Out = std::ofstream;", REFUSED),
    ("ifstream opened for writing", "core/*.cpp", "std::ifstream f(p, std::ios::in | std::ios::out);", REFUSED),
    ("ifstream opened to append", "core/*.cpp", "std::ifstream f(p, std::ios_base::app);", REFUSED),
    ("ifstream reads", "core/*.cpp", "#include <fstream>\nstd::ifstream in(p, std::ios::binary);", ALLOWED),
    # The C library's and POSIX's calls.
    ("fopen", "core/*.cpp", 'FILE* f = fopen(name, "wb");', REFUSED),
    ("std::fopen", "core/*.cpp", 'auto* f = std::fopen(name, "rb");', REFUSED),
    ("::fopen", "core/*.cpp", 'auto* f = ::fopen(name, "ab");', REFUSED),
    ("freopen", "core/*.cpp", 'std::freopen(name, "w", stdout);', REFUSED),
    ("_wfopen", "core/*.cpp", 'auto* f = _wfopen(name, L"wb");', REFUSED),
    ("std::tmpfile", "core/*.cpp", "auto* f = std::tmpfile();", REFUSED),
    ("mkstemp", "core/*.cpp", "int fd = mkstemp(name);", REFUSED),
    ("::rename", "core/*.cpp", "::rename(a, b);", REFUSED),
    ("std::rename", "core/*.cpp", "std::rename(a, b);", REFUSED),
    ("unqualified rename", "core/*.cpp", "void f() { rename(a, b); }", REFUSED),
    ("std::remove of a path", "core/*.cpp", "std::remove(name);", REFUSED),
    ("::remove", "core/*.cpp", "::remove(name);", REFUSED),
    ("_wremove", "core/*.cpp", "_wremove(name);", REFUSED),
    ("unlink", "core/*.cpp", "void f() { unlink(name); }", REFUSED),
    ("::unlink", "core/*.cpp", "::unlink(name);", REFUSED),
    ("unlink taken as a value", "core/*.cpp", "auto f = &unlink;", REFUSED),
    ("unlink passed on", "core/*.cpp", "void f() { call(unlink, name); }", REFUSED),
    ("rmdir", "core/*.cpp", "::rmdir(name);", REFUSED),
    ("mkdir", "core/*.cpp", "void f() { mkdir(name, 0700); }", REFUSED),
    ("_wmkdir", "core/*.cpp", "_wmkdir(name);", REFUSED),
    ("symlink", "core/*.cpp", "::symlink(a, b);", REFUSED),
    ("truncate", "core/*.cpp", "::truncate(name, 0);", REFUSED),
    ("std::system", "core/*.cpp", 'std::system("rm -rf x");', REFUSED),
    ("popen", "core/*.cpp", 'auto* p = popen("x", "r");', REFUSED),
    ("in base", "base/*.cpp", "std::ofstream out(p);", REFUSED),
    ("in the window", "ui/*.cpp", 'std::FILE* f = std::fopen(name, "wb");', REFUSED),
    # The algorithms and the program's own names.
    ("erase-remove idiom", "ui/*.cpp", "void f() { off.erase(std::remove(off.begin(), off.end(), n), off.end()); }",
     ALLOWED),
    ("unqualified remove of the algorithm", "ui/*.cpp", "void f() { v.erase(remove(v.begin(), v.end(), 3), v.end()); }",
     ALLOWED),
    ("the algorithms with an execution policy", "ui/*.cpp",
     "void f() { std::remove(std::execution::par, v.begin(), v.end(), 3); }", ALLOWED),
    ("std::copy", "ui/*.cpp", "void f() { std::copy(a.begin(), a.end(), out); copy(a.begin(), a.end(), out); }",
     ALLOWED),
    ("members", "install/*.cpp", "void f() { ops.rename(a, b); ops->remove(p); tree.remove_all(p); r.copy = true; }",
     ALLOWED),
    ("the program's namespaces and classes", "install/*.cpp",
     "void f() { platform::remove_file(p); save_ops::rename(a, b); orv::platform::create_hard_link(a, b); "
     "OwnedTree::remove(p); Box<int>::remove(p); }", ALLOWED),
    ("a lambda of its own", "install/*.cpp", "void f() {\n  auto remove = [&](int e) {};\n  remove(1);\n}", ALLOWED),
    ("a function of its own", "install/*.cpp", "MaybeError rename(const fs::path& a, const fs::path& b);", ALLOWED),
    ("a field of its own", "install/*.cpp",
     "struct Ops {\n  std::function<std::error_code(const fs::path&)> remove;\n  bool copy = false;\n};", ALLOWED),
    ("a parameter of its own", "install/*.cpp", "void f(bool link, int* truncate) { if (link) g(truncate); }",
     ALLOWED),
    ("a header's own function named like a POSIX call", "ui/*.h", "bool link(std::string_view text);", ALLOWED),
    ("calling it", "ui/*.cpp", 'void f() { if (link("news")) g(); }', ALLOWED),
    ("names in texts and comments", "install/*.cpp",
     'const char* s = "fs::remove_all(p); unlink(x)"; // fopen(x)\n/* std::ofstream o; */', ALLOWED),
    ("raw-string text", "install/*.cpp", 'const char* s = R"(std::ofstream o; ::unlink(x);)";', ALLOWED),
    ("longer names", "install/*.cpp", "void f() { remove_if(a); unlinked(b); renamed(c); copy_n(d); fopen_s(e); }",
     ALLOWED),
    # minizip's openers: by a path, or through a table of file functions.
    ("unzOpen", "install/*.cpp", 'unzFile z = unzOpen("a.zip");', REFUSED),
    ("unzOpen64", "install/*.cpp", "unzFile z = unzOpen64(path.c_str());", REFUSED),
    ("unzOpen2", "install/*.cpp", "unzFile z = unzOpen2(name, &ff);", REFUSED),
    ("unzOpen2_64 without a table", "install/*.cpp", "unzFile z = unzOpen2_64(name, nullptr);", REFUSED),
    ("unzOpen2_64 with NULL", "install/*.cpp", "unzFile z = unzOpen2_64(name, NULL);", REFUSED),
    ("zipOpen", "reports/*.cpp", "zipFile z = zipOpen(name, APPEND_STATUS_CREATE);", REFUSED),
    ("zipOpen64", "reports/*.cpp", "zipFile z = zipOpen64(name, 0);", REFUSED),
    ("zipOpen3", "reports/*.cpp", "zipFile z = zipOpen3(name, 0, nullptr, &ff);", REFUSED),
    ("zipOpen2_64 without a table", "reports/*.cpp", "zipFile z = zipOpen2_64(name, 0, nullptr, 0);", REFUSED),
    ("zipOpen2_64 short of arguments", "reports/*.cpp", "zipFile z = zipOpen2_64(name, 0);", REFUSED),
    ("zipOpen2_64 taken as a value", "reports/*.cpp", "auto open = &zipOpen2_64;", REFUSED),
    ("minizip's fopen table", "reports/*.cpp", "zlib_filefunc64_def ff;\nfill_fopen64_filefunc(&ff);", REFUSED),
    ("minizip's Windows table", "reports/*.cpp", "fill_win32_filefunc64W(&ff);", REFUSED),
    ("zipOpen2_64 with a table", "reports/*.cpp",
     'zipFile z = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &ff);', ALLOWED),
    ("unzOpen2_64 with a table", "install/*.cpp", "unzFile z = unzOpen2_64(name, &functions);", ALLOWED),
    ("entries of an open archive", "install/*.cpp",
     "int rc = unzOpenCurrentFile(h);\nrc = zipOpenNewFileInZip4_64(z, name, &info, nullptr, 0, nullptr, 0, nullptr, "
     "Z_DEFLATED, 6, 0, -15, 8, 0, nullptr, 0, 0, 0, 0);", ALLOWED),
    # stb_image_write's writers to a path.
    ("stbi_write_png", "ui/*.cpp", 'stbi_write_png("a.png", w, h, 4, px, w * 4);', REFUSED),
    ("stbi_write_png_to_mem", "ui/*.cpp", "auto* png = stbi_write_png_to_mem(px, w * 4, w, h, 4, &len);", ALLOWED),
    # Declarations of system calls, and labels that name them.
    ('extern "C" declaration', "core/*.cpp", 'extern "C" int unlink(const char* path);', REFUSED),
    ('extern "C" block', "core/*.cpp", 'extern "C" {\nint unlink(const char* path);\n}', REFUSED),
    ('extern "C" block in digraphs', "core/*.cpp", 'extern "C" <%\nint unlink(const char* path);\n%>', REFUSED),
    ('extern "C" over lines', "core/*.cpp", 'extern "C"\n  int\n  rmdir(const char*);', REFUSED),
    ("an asm label", "core/*.cpp", 'int my_unlink(const char*) __asm__("unlink");', REFUSED),
    ("an asm statement", "core/*.cpp", 'void f() { asm("syscall"); }', REFUSED),
    ('extern "C" definition', "app/*.cpp",
     'extern "C" __attribute__((visibility("default"))) int orvandel_entry(int argc, char** argv) {\n  return 0;\n}',
     ALLOWED),
    ('extern "C++"', "app/*.cpp", 'extern "C++" int f(int);', ALLOWED),
    # The platform does all of it.
    ("all of it in the platform", "platform/posix/*.cpp",
     'fs::remove_all(p);\nstd::ofstream o(p);\n::unlink(x);\nextern "C" int g(int);\nunzOpen64(x);', ALLOWED),
    ("all of it in the platform's shared code", "platform/*.cpp", "std::ofstream o(p);\nfs::rename(a, b);", ALLOWED),
]


def check_tree(files):
    """Runs the check over a temporary source tree of `files` (path under src: text) and
    FS_ALIAS."""
    with tempfile.TemporaryDirectory() as tree:
        src = os.path.join(tree, "src")
        for layer in LAYERS_UNDER:
            os.makedirs(os.path.join(src, layer))
        for path, text in dict([FS_ALIAS], **files).items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as f:
                f.write(text)
        command = [sys.executable, os.path.join(TOOLS, "check_layout.py"), src, ROOTS]
        run = subprocess.run(command, capture_output=True, text=True)
        run.stdout = run.stdout.replace(tree + os.sep, "")
        return run


def case_files():
    """{file: (case name, text, refused)} of every line of both tables."""
    files = {pattern.replace("*", f"case{n}"): (text, text, refused)
             for n, (pattern, text, refused) in enumerate(CASES)}
    files.update({pattern.replace("*", f"named{n}"): (name, text, refused)
                  for n, (name, pattern, text, refused) in enumerate(NAMED_CASES)})
    return files


class LayoutCheck(unittest.TestCase):
    def test_refuses_exactly_the_lines_marked_refused(self):
        files = case_files()
        run = check_tree({path: f"// before\n{text}\n// after\n" for path, (_, text, _) in files.items()})
        self.assertEqual(run.returncode, 1, run.stderr)
        for path, (name, text, refused) in files.items():
            with self.subTest(name=name, file=path):
                self.assertEqual(f"src/{path}:" in run.stdout, refused, run.stdout)

    def test_refusal_names_the_file_and_line(self):
        run = check_tree({"game/a.cpp": "#include <string>\n/* one\n two */\n#  ifdef _WIN32\n#endif\n"})
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stdout.startswith("src/game/a.cpp:4: #  ifdef _WIN32\n"), run.stdout)

    def test_a_call_is_refused_with_its_line_and_the_rule(self):
        run = check_tree({"install/a.cpp": "void f() {\n  int n = 0;\n  fs::remove_all(\n      p);\n}\n"})
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "src/install/a.cpp:3: fs::remove_all(\n"
                                     "    std::filesystem::remove_all changes the file system: outside src/platform, "
                                     "files and folders change only through the platform's gateway\n")

    def test_a_folder_without_an_include_root_is_refused(self):
        run = check_tree({"extras/a.cpp": "#include <string>\n", "a.cpp": "#include <string>\n"})
        self.assertEqual(run.returncode, 1)
        self.assertIn("src/extras/a.cpp:", run.stdout)
        self.assertIn("src/a.cpp:", run.stdout)

    def test_a_tree_of_allowed_lines_passes(self):
        run = check_tree({path: text for path, (_, text, refused) in case_files().items() if not refused})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_an_alias_or_a_using_directive_in_one_file_counts_in_every_file(self):
        run = check_tree({"core/a.h": "namespace stdfs = std::filesystem;\n",
                          "install/b.cpp": "void f() { stdfs::remove(p); }\n"})
        self.assertIn("src/install/b.cpp:1:", run.stdout)
        run = check_tree({"core/a.h": "using namespace std::filesystem;\n", "install/b.cpp": "auto f = remove_all;\n"})
        self.assertIn("src/install/b.cpp:1:", run.stdout)
        # Without the directive, the same name is the program's.
        run = check_tree({"core/a.h": "using namespace std::chrono;\n", "install/b.cpp": "auto f = remove_all;\n"})
        self.assertEqual(run.returncode, 0, run.stdout)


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
