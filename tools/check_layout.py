#!/usr/bin/env python3
"""The rules on includes that the layers' include roots cannot see.

usage: check_layout.py SRC ROOTS

SRC is the source tree (src/), ROOTS the build's folder of include roots (one folder per layer,
holding a link for each layer it may include). Every file under SRC is read the way the
preprocessor reads it (continued lines joined, comments dropped), and each include and each
condition is held against an allow-list:

- no include path has a `.` or `..` part, a backslash or a leading slash, and none is a macro;
- a quoted include names a layer of the file's own include root ("core/config.h"), or the
  generated "build_config.h";
- outside src/platform, an include in angle brackets is a standard C++ header or one of the
  library headers its layer uses (below), and a condition tests only the compiler features its
  layer uses: OS headers and OS tests (<windows.h>, <unistd.h>, #ifdef _WIN32, ...) live in
  src/platform alone;
- the GUI toolkit (Dear ImGui, GLFW) is included only in src/ui and the window shells
  (src/platform/<os>/ui_*).
"""
import os
import re
import sys

STANDARD_HEADERS = frozenset("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem flat_map flat_set format forward_list fstream functional future
generator initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
map mdspan memory memory_resource mutex new numbers numeric optional ostream print queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span spanstream
sstream stack stacktrace stdexcept stdfloat stop_token streambuf string string_view syncstream
system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility
valarray variant vector version
""".split())

# The libraries each portable layer uses, header by header; a layer not named uses none.
LIBRARY_HEADERS = {
    "core": {"nlohmann/json.hpp", "toml++/toml.h", "fmt/format.h"},
    "install": {"nlohmann/json.hpp"},
    "game": {"toml++/toml.h"},
    "reports": {"nlohmann/json.hpp", "fmt/format.h", "emmintrin.h"},
    "ui": {"fmt/format.h", "imgui.h", "imgui_internal.h", "stb_image.h", "stb_image_write.h"},
}
# The names each portable layer's conditions may test (compiler features, never the OS).
CONDITION_NAMES = {
    "reports": {"__SSE2__"},
}
GENERATED_HEADERS = {"build_config.h"}
PLATFORM = "platform"
GUI_TOOLKIT = re.compile(r"(imgui|glfw/)", re.IGNORECASE)
WINDOW_SHELL = re.compile(r"^platform/[^/]+/ui_[^/]*$")
SOURCE_SUFFIXES = (".h", ".hpp", ".inc", ".inl", ".c", ".cc", ".cpp", ".cxx")

# What ends plain code: a line's end, a comment, a string or character literal.
SPECIAL = re.compile(r'\n|//|/\*|(?:u8|[uUL])?R"([^()\\\s]{0,16})\(|"|\'')
NAME = re.compile(r"(?<!\w)[A-Za-z_]\w*")
DIRECTIVE = re.compile(r"\s*#\s*([A-Za-z_]\w*)(.*)$")
HEADER = re.compile(r'\s*(<([^>]*)>|"([^"]*)")')


def logical_lines(text):
    """(number of the first line, text) of each line as the preprocessor sees it: continued
    lines joined, each comment one space (a block comment over several lines joins them), a
    raw string literal an empty one on the line where it starts."""
    joined, first = [], []
    pending = None
    for number, line in enumerate(text.replace("\r\n", "\n").split("\n"), 1):
        if pending is None:
            pending = ""
            first.append(number)
        if line.endswith("\\"):
            pending += line[:-1]
        else:
            joined.append(pending + line)
            pending = None
    if pending is not None:
        joined.append(pending)
    text = "\n".join(joined)

    lines, buf, k, i, n = [], [], 0, 0, len(text)
    start = first[0]
    while (m := SPECIAL.search(text, i)) is not None:
        buf.append(text[i:m.start()])
        token, i = m.group(0), m.end()
        if token == "\n":
            lines.append((start, "".join(buf)))
            buf, k = [], k + 1
            start = first[k]
            continue
        if m.start() > 0 and (text[m.start() - 1].isalnum() or text[m.start() - 1] == "_"):
            # A digit separator (1'000), or a name ending in R before a plain string.
            if token == "'":
                buf.append(token)
                continue
            if token.endswith("("):
                i = m.start() + token.index('"')
                buf.append(text[m.start():i])
                continue
        if token == "//":
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if token == "/*":
            end = text.find("*/", i)
            end = n if end < 0 else end + 2
            buf.append(" ")
        elif token.endswith("("):
            close = ")" + m.group(1) + '"'
            end = text.find(close, i)
            end = n if end < 0 else end + len(close)
            buf.append('""')
        else:
            end = i
            while end < n and text[end] not in (token, "\n"):
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n) if end < n and text[end] == token else end
            buf.append(text[m.start():end])
        k += text.count("\n", i, end)
        i = end
    buf.append(text[i:])
    lines.append((start, "".join(buf)))
    return lines


def include_refusal(layer, path, visible, argument):
    """Why an include of `argument` in `path` (relative to SRC) is refused, or None."""
    m = HEADER.match(argument)
    if not m:
        return "an include through a macro"
    name = m.group(2) if m.group(2) is not None else m.group(3)
    parts = name.split("/")
    if "\\" in name or name.startswith("/") or any(p in ("", ".", "..") for p in parts):
        return "an include path with '.', '..', a backslash or a leading slash"
    if m.group(3) is not None:
        if name in GENERATED_HEADERS or (len(parts) > 1 and parts[0] in visible):
            return None
        return f'"{name}" is not in a layer {layer} may include ({", ".join(sorted(visible))})'
    if GUI_TOOLKIT.match(name):
        if layer == "ui" and name in LIBRARY_HEADERS["ui"]:
            return None
        if WINDOW_SHELL.match(path):
            return None
        return f"<{name}>: the GUI toolkit belongs in src/ui and the window shells"
    if layer == PLATFORM or name in STANDARD_HEADERS or name in LIBRARY_HEADERS.get(layer, ()):
        return None
    return f"<{name}> is not a header {layer} may include (OS headers belong in src/platform)"


def condition_refusal(layer, directive, argument):
    """Why a condition on `argument` is refused in `layer`, or None."""
    if layer == PLATFORM:
        return None
    names = set(NAME.findall(argument)) - {"defined"}
    if directive in ("if", "elif"):
        names -= {"true", "false"}
    unknown = sorted(names - CONDITION_NAMES.get(layer, set()))
    if unknown:
        return f"a condition on {', '.join(unknown)} (OS tests belong in src/platform)"
    return None


def check_file(src, path, visible):
    layer = path.split("/", 1)[0]
    with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    refusals = []
    for number, line in logical_lines(text):
        m = DIRECTIVE.match(line)
        if not m:
            continue
        directive, argument = m.group(1), m.group(2)
        if directive in ("include", "include_next", "import"):
            why = include_refusal(layer, path, visible, argument)
        elif directive in ("if", "ifdef", "ifndef", "elif", "elifdef", "elifndef"):
            why = condition_refusal(layer, directive, argument)
        else:
            why = None
        if why:
            refusals.append(f"src/{path}:{number}: {line.strip()}\n    {why}")
    return refusals


def check(src, roots):
    refusals = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for file in sorted(files):
            if not file.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, file), src).replace(os.sep, "/")
            layer = path.split("/", 1)[0]
            root = os.path.join(roots, layer)
            if "/" not in path or not os.path.isdir(root):
                refusals.append(f"src/{path}: not in a layer with an include root")
                continue
            refusals += check_file(src, path, set(os.listdir(root)))
    return refusals


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    refusals = check(argv[1], argv[2])
    for refusal in refusals:
        print(refusal)
    return 1 if refusals else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
