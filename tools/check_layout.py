#!/usr/bin/env python3
"""The rules on includes and on file-system calls that the layers' include roots cannot see.

usage: check_layout.py SRC ROOTS

SRC is the source tree (src/), ROOTS the build's folder of include roots (one folder per layer,
holding a link for each layer it may include). Every file under SRC, whatever its name ends in (an include can name any file),
is read the way the preprocessor reads it (continued lines joined, comments dropped, a
directive's `#` also as `%:`), and each include, condition and call is held against these
rules:

- no include path has a `.` or `..` part, a backslash or a leading slash, and none is a macro;
- a quoted include names a layer of the file's own include root ("core/config.h"), or the
  generated "build_config.h"; the headers in platform/posix/ and platform/win32/ are included
  only from the files beside them;
- outside src/platform, an include in angle brackets is a standard C++ header or one of the
  library headers its layer uses (below), and a condition tests only the compiler features its
  layer uses: OS headers and OS tests (<windows.h>, <unistd.h>, #ifdef _WIN32, ...) live in
  src/platform alone; a platform interface header (src/platform/*.h) includes standard C++
  headers and the project's own only, so that no OS or library header reaches the layers above
  through it;
- the GUI toolkit (Dear ImGui, GLFW) is included only in src/ui and the window shells
  (src/platform/<os>/ui_*);
- outside src/platform nothing changes the file system itself (the platform's gateway does):
  no std::filesystem function that creates, removes, renames, copies, links, resizes or sets
  the permissions or the time of a file (last_write_time only reads: with the path alone, or
  with an error code the file declares as std::error_code); no ofstream, fstream or filebuf,
  and no ifstream declared with an out, app or trunc mode; no C or POSIX call that opens,
  creates, links, renames or removes by a name (fopen, freopen, tmpfile, mkstemp, remove,
  rename, unlink, rmdir, mkdir, symlink, truncate, chmod, ... and the _w forms), nor system or
  popen; none of minizip's openers by a path (zipOpen, zipOpen64, zipOpen2, zipOpen3, unzOpen,
  unzOpen64, unzOpen2), and its ioapi openers zipOpen2_64 and unzOpen2_64 only with a file
  function table argument (not null), never filled by minizip's own fill_fopen*_filefunc or
  fill_win32_filefunc*; no stb_image_write function that writes to a path;
- these names count however they are spelt: std::filesystem:: or a namespace alias of it (one
  anywhere in SRC counts everywhere, as a header's alias does), `filesystem::` after `using
  namespace std`, std:: or :: for the C calls, and without a namespace (a using-declaration,
  a using-directive or argument-dependent lookup finds them). Unqualified, a name the file
  declares itself (a lambda, a variable, a function) is its own, and so is a POSIX name (link,
  truncate, ...) that a header of the program declares as a function; one that is not called
  is the program's too (a field, a parameter), unless a using-directive of std::filesystem
  stands anywhere in SRC or a C call is taken as a value (`&unlink`, `f(unlink)`). A member
  (`ops.rename`) is never one of these, `remove` or `copy` with three arguments or more are
  the algorithms (the erase-remove idiom), and a name qualified by any other namespace or
  class is the program's;
- outside src/platform, no `extern "C"` declaration (only definitions of the program's own
  functions: it would declare a system call the headers keep out), no asm statement or label,
  and no token pasting (`##`) in a macro, which could spell any of these names; a macro's body
  may not name one of them without a namespace either.

Trigraphs (`??=include`) are not read by a C++20 compiler and need no rule.
"""
import bisect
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
    "core": {"nlohmann/json.hpp", "toml++/toml.h", "fmt/format.h", "fmt/format-inl.h", "ioapi.h"},
    "install": {"nlohmann/json.hpp", "unzip.h"},
    "game": {"toml++/toml.h"},
    "reports": {"nlohmann/json.hpp", "nlohmann/json_fwd.hpp", "fmt/format.h", "emmintrin.h", "zip.h"},
    "ui": {"fmt/format.h", "imgui.h", "imgui_internal.h", "stb_image.h", "stb_image_write.h", "stb_truetype.h"},
}
# The names each portable layer's conditions may test (compiler features, never the OS).
CONDITION_NAMES = {
    "reports": {"__SSE2__"},
}
GENERATED_HEADERS = {"build_config.h"}
PLATFORM = "platform"
OS_FOLDERS = ("posix", "win32")
GUI_TOOLKIT = re.compile(r"(imgui|glfw/)", re.IGNORECASE)
WINDOW_SHELL = re.compile(r"^platform/[^/]+/ui_[^/]*$")
PLATFORM_INTERFACE = re.compile(r"^platform/[^/]+$")
SOURCE_FILES = re.compile(r"\.(c|cc|cpp|cxx|c\+\+|cppm|ixx|m|mm)$", re.IGNORECASE)

# What ends plain code: a line's end, a comment, a string or character literal.
SPECIAL = re.compile(r'\n|//|/\*|(?:u8|[uUL])?R"([^()\\\s]{0,16})\(|"|\'')
NAME = re.compile(r"(?<!\w)[A-Za-z_]\w*")
DIRECTIVE = re.compile(r"\s*(?:#|%:)\s*([A-Za-z_]\w*)(.*)$")
HEADER = re.compile(r'\s*(<([^>]*)>|"([^"]*)")')
# The literals a blanked line keeps: the language linkages.
KEPT_LITERALS = ('"C"', '"C++"')

# ---------------------------------------------------------------- file-system calls
FS_MUTATORS = frozenset("""
create_directory create_directories remove remove_all rename copy copy_file copy_symlink
create_symlink create_directory_symlink create_hard_link resize_file permissions last_write_time
""".split())
# Calls of the C library and of POSIX that change the file system by a name; the standard
# headers declare most of them on one system or the other (glibc's <cstdlib> brings mkstemp,
# several bring <unistd.h>; mingw's <cstdio> brings unlink and the _w forms).
C_FILE_CALLS = frozenset("""
remove rename renameat renameat2 fopen fopen64 freopen freopen64 fdopen tmpfile tmpfile64 mkstemp
mkstemps mkostemp mkostemps mkdtemp mktemp unlink unlinkat rmdir mkdir mkdirat mkfifo mknod symlink
symlinkat link linkat truncate truncate64 ftruncate chmod fchmodat chown lchown utime utimes
lutimes utimensat creat system popen
_wfopen _wfreopen _wfsopen _fsopen _wremove _wrename _unlink _wunlink _mkdir _wmkdir _rmdir _wrmdir
_chmod _wchmod _creat _wcreat _open _wopen _sopen _wsopen _utime _wutime _mktemp _wmktemp _wtmpfile
_wsystem _popen _wpopen
""".split())
# Those that a program may well name a function of its own after (and that only POSIX and
# the Windows C library declare).
POSIX_NAMES = C_FILE_CALLS - FS_MUTATORS - {"fopen", "freopen", "tmpfile", "system"}
WRITING_STREAMS = frozenset("""
ofstream wofstream basic_ofstream fstream wfstream basic_fstream filebuf wfilebuf basic_filebuf
""".split())
READING_STREAMS = frozenset("ifstream wifstream basic_ifstream".split())
ZIP_OPENERS = re.compile(r"(zip|unz)Open(64|2|2_64|3|3_64)?$")
ZIP_IOAPI_OPENERS = {"zipOpen2_64": (4, 3), "unzOpen2_64": (2, 1)}  # arguments, the table's place
FOPEN_TABLES = frozenset("""
fill_fopen_filefunc fill_fopen64_filefunc fill_win32_filefunc fill_win32_filefunc64
fill_win32_filefunc64A fill_win32_filefunc64W
""".split())
PATH_WRITERS = frozenset("stbi_write_png stbi_write_bmp stbi_write_tga stbi_write_jpg stbi_write_hdr".split())
ASM = frozenset("asm __asm __asm__".split())
WATCHED = (FS_MUTATORS | C_FILE_CALLS | WRITING_STREAMS | READING_STREAMS | FOPEN_TABLES | PATH_WRITERS
           | ASM)
WATCHED_NAME = re.compile(r"(?<![\w$])(?:%s|(?:zip|unz)Open\w*)(?![\w$])"
                          % "|".join(sorted(WATCHED, key=len, reverse=True)))
NULL_ARGUMENTS = {"", "0", "NULL", "nullptr", "0L", "(void*)0"}
# Names before which a name is used, not declared.
NOT_TYPES = frozenset("""
return co_return co_yield co_await throw else do case new delete sizeof alignof typeid not and or
xor bitand bitor compl not_eq and_eq or_eq xor_eq goto
""".split())
GATEWAY = "outside src/platform, files and folders change only through the platform's gateway"

FS, STD, GLOBAL, BARE, OTHER = "std::filesystem::", "std::", "::", "", None


def logical_lines(text, blank=False):
    """(number of the first line, text) of each line as the preprocessor sees it: continued
    lines joined, each comment one space (a block comment over several lines joins them), a
    raw string literal an empty one on the line where it starts. With `blank`, every string
    and character literal is an empty one too, but for the linkages "C" and "C++"."""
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
            literal = text[m.start():end]
            buf.append(token * 2 if blank and literal not in KEPT_LITERALS else literal)
        k += text.count("\n", i, end)
        i = end
    buf.append(text[i:])
    lines.append((start, "".join(buf)))
    return lines


class Refusal:
    """One refused line: where, what (the spelling the check gives the call) and why."""

    def __init__(self, path, number, line, why, what=None):
        self.path, self.number, self.line, self.why = path, number, line, why
        self.what = what

    def __str__(self):
        line = self.line if len(self.line) <= 160 else self.line[:157] + "..."
        where = f"src/{self.path}:{self.number}" if self.number else f"src/{self.path}"
        return f"{where}: {line}\n    {self.why}" if line else f"{where}: {self.why}"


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
        if len(parts) > 2 and parts[0] == PLATFORM and parts[1] in OS_FOLDERS:
            if not path.startswith(f"{PLATFORM}/{parts[1]}/"):
                return f'"{name}" belongs to the {parts[1]} implementation: only the files beside it include it'
        if name in GENERATED_HEADERS or (len(parts) > 1 and parts[0] in visible):
            return None
        return f'"{name}" is not in a layer {layer} may include ({", ".join(sorted(visible))})'
    if GUI_TOOLKIT.match(name):
        if layer == "ui" and name in LIBRARY_HEADERS["ui"]:
            return None
        if WINDOW_SHELL.match(path):
            return None
        return f"<{name}>: the GUI toolkit belongs in src/ui and the window shells"
    if PLATFORM_INTERFACE.match(path) and not SOURCE_FILES.search(path) and name not in STANDARD_HEADERS:
        return (f"<{name}> in a platform interface header: it would hand an OS or library header to the "
                "layers above (include it in posix/ and win32/)")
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


# ---------------------------------------------------------------- reading code
class Code:
    """A file's code as one text (directives but for macro bodies blank, literals empty), with
    the first line of each logical line and where the macro bodies lie."""

    def __init__(self, blanked):
        pieces, self.starts, self.numbers, self.macros, self.defines = [], [], [], [], []
        at = 0
        for number, line in blanked:
            m = DIRECTIVE.match(line)
            if m:
                if m.group(1) == "define":
                    body = re.match(r"\s*[A-Za-z_]\w*(\([^)]*\))?", m.group(2))
                    keep = len(line) - len(m.group(2)) + (body.end() if body else 0)
                    if body:
                        self.defines.append((body.group(0).strip(), line[keep:].strip()))
                    line = " " * keep + line[keep:]
                    self.macros.append((at + keep, at + len(line)))
                else:
                    line = ""
            self.starts.append(at)
            self.numbers.append(number)
            pieces.append(line)
            at += len(line) + 1
        self.text = "\n".join(pieces)

    def number_at(self, offset):
        return self.numbers[bisect.bisect_right(self.starts, offset) - 1]

    def line_at(self, offset):
        k = bisect.bisect_right(self.starts, offset) - 1
        end = self.starts[k + 1] - 1 if k + 1 < len(self.starts) else len(self.text)
        return self.text[self.starts[k]:end].strip()

    def in_macro(self, offset):
        return any(a <= offset < b for a, b in self.macros)


def back(text, i):
    """The position after the last character before i that is not white space."""
    while i > 0 and text[i - 1].isspace():
        i -= 1
    return i


def ahead(text, i):
    """The position of the first character from i that is not white space."""
    while i < len(text) and text[i].isspace():
        i += 1
    return i


def qualifier(text, start):
    """(the namespace parts before the name at `start`, whether a leading :: stands before
    them, the position where the qualified name starts), or parts None for `a.b`, `a->b`, or
    a class template's member."""
    parts, i = [], start
    while True:
        j = back(text, i)
        if not parts and (text[j - 1:j] == "." or text[j - 2:j] == "->"):
            return None, False, start
        if text[j - 2:j] != "::":
            return parts, False, i
        k = back(text, j - 2)
        m = re.search(r"[A-Za-z_]\w*$", text[max(0, k - 120):k])
        if m:
            parts.insert(0, m.group(0))
            i = k - len(m.group(0))
            continue
        if text[k - 1:k] == ">":
            return None, False, start
        return parts, True, j - 2


def arguments(text, i):
    """The arguments of the call whose name ends at i, as texts; None when no call follows."""
    i = ahead(text, i)
    if text[i:i + 1] != "(":
        return None
    out, depth, begin = [], 0, i + 1
    for k in range(i, len(text)):
        c = text[k]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                last = text[begin:k].strip()
                return out + [last] if out or last else out
        elif c == "," and depth == 1:
            out.append(text[begin:k].strip())
            begin = k + 1
    return out


def namespace_aliases(codes):
    """Every name that stands for std::filesystem in any of the files (namespace aliases and
    macros whose body is the namespace, through aliases of aliases), and whether any of them
    has a using-directive of it."""
    named = {}
    for code in codes:
        for m in re.finditer(r"\bnamespace\s+([A-Za-z_]\w*)\s*=\s*([\w:\s]+?)\s*;", code.text):
            named.setdefault(m.group(1), set()).add(re.sub(r"\s+", "", m.group(2)))
        for name, body in code.defines:
            if re.fullmatch(r"[\w:\s]+", body):
                named.setdefault(name, set()).add(re.sub(r"\s+", "", body))
    aliases, grown = set(), True
    while grown:
        grown = False
        for name, targets in named.items():
            if name not in aliases and any(is_filesystem(t.split("::"), aliases) for t in targets):
                aliases.add(name)
                grown = True
    directive = any(is_filesystem(re.sub(r"\s+", "", m.group(1)).split("::"), aliases)
                    for code in codes for m in re.finditer(r"\busing\s+namespace\s+([\w:\s]+?)\s*;", code.text))
    return aliases, directive


def is_filesystem(parts, aliases):
    """Whether the namespace named by `parts` is std::filesystem (or another file system
    library's namespace): by its last name, as `orv::fs` or `std::experimental::filesystem`."""
    parts = [p for p in parts if p and not p.startswith("__")]
    return bool(parts) and (parts[-1] == "filesystem" or parts[-1] in aliases)


def kind_of(parts, leading, aliases):
    """FS, STD, GLOBAL or BARE for the namespaces that hold the watched names, else OTHER."""
    parts = [p for p in parts if not p.startswith("__")]
    if not parts:
        return GLOBAL if leading else BARE
    if is_filesystem(parts, aliases):
        return FS
    if parts == ["std"]:
        return STD
    return OTHER


def declared_names(code):
    """The watched names that the file declares itself: after a type (a name, or a `>`), or
    after a `*` or `&` that follows one."""
    own = set()
    text = code.text
    for m in WATCHED_NAME.finditer(text):
        parts, leading, begin = qualifier(text, m.start())
        if parts != [] or leading:
            continue
        j = back(text, begin)
        if text[j - 1:j] == ">":
            own.add(m.group(0))
            continue
        while text[j - 1:j] in ("*", "&"):
            j = back(text, j - 1)
        if text[j - 1:j] == ">":
            own.add(m.group(0))
            continue
        before = re.search(r"[A-Za-z_]\w*$", text[max(0, j - 120):j])
        if before and before.group(0) not in NOT_TYPES:
            own.add(m.group(0))
    return own


def error_code_names(code):
    """The names the file declares as std::error_code (`std::error_code ec, rm;`, `std::error_code& ec`)."""
    names = set()
    for m in re.finditer(r"\berror_code\b([^;(){}=]*)", code.text):
        for piece in m.group(1).split(","):
            piece = piece.strip().lstrip("&").strip()
            if re.fullmatch(r"[A-Za-z_]\w*", piece):
                names.add(piece)
    return names


def used_as_value(text, m):
    """Whether the name matched by `m`, not called, is taken as a value: its address, or an
    argument or a value of its own (`&unlink`, `f(unlink)`, `= unlink;`)."""
    j = back(text, m.start())
    before = text[j - 1:j]
    if before == "&":
        k = back(text, j - 1)
        return not re.match(r"[\w)\]]", text[k - 1:k])
    after = ahead(text, m.end())
    return (before in ("=", "(", ",") or text[j - 6:j] == "return") and text[after:after + 1] in (")", ",", ";", "}")


def call_refusal(code, m, kind, tree):
    """Why the watched name matched by `m`, in a namespace of `kind`, is refused, or None;
    with the spelling the check gives it."""
    name = m.group(0)
    args = arguments(code.text, m.end())
    spelled = (kind or "") + name
    if kind == BARE and (name in code.own or name in tree.own):
        return None
    if kind == BARE and args is None and not code.in_macro(m.start()) and name in FS_MUTATORS | C_FILE_CALLS:
        # Without a namespace and not called, a name is the program's (a field, a parameter)
        # unless a using-directive brought the file system's, or a C call is taken as a value.
        brought = name in FS_MUTATORS and tree.using_filesystem
        if not (brought or (name in C_FILE_CALLS and used_as_value(code.text, m))):
            return None
    if name in ASM:
        if kind == BARE:
            return spelled, "an asm statement or label outside src/platform (it can name any system call)"
        return None
    if name in READING_STREAMS:
        if kind not in (BARE, STD, GLOBAL):
            return None
        end = code.text.find(";", m.end())
        if re.search(r"::\s*(out|app|trunc)\b", code.text[m.end():end if end >= 0 else None]):
            return spelled, f"{spelled} opened for writing: {GATEWAY}"
        return None
    if name in WRITING_STREAMS:
        if kind in (BARE, STD, GLOBAL):
            return spelled, f"{spelled} writes files: {GATEWAY}"
        return None
    if name in FOPEN_TABLES:
        if kind in (BARE, GLOBAL):
            return spelled, f"{name} makes minizip open files with fopen: {GATEWAY}"
        return None
    if name in PATH_WRITERS:
        if kind in (BARE, GLOBAL):
            return spelled, f"{name} writes to a path: encode to memory and write through the gateway"
        return None
    if name == "last_write_time" and kind in (FS, BARE) and args is not None:
        if len(args) == 1 or (len(args) == 2 and args[1] in code.error_codes):
            return None
    if (name in ("remove", "copy") and kind in (BARE, STD) and args is not None and len(args) >= 3
            and not any(a in code.error_codes or "copy_options" in a for a in args)):
        return None  # the algorithms
    if name in FS_MUTATORS and kind in (FS, BARE):
        return spelled, f"{spelled} changes the file system: {GATEWAY}"
    if name in C_FILE_CALLS and kind in (BARE, STD, GLOBAL):
        return spelled, f"{spelled} changes the file system: {GATEWAY}"
    return None


def zip_refusal(code, m, kind):
    """Why the minizip opener matched by `m` is refused, or None; with its spelling."""
    name = m.group(0)
    if kind not in (BARE, GLOBAL):
        return None
    args = arguments(code.text, m.end())
    if name in ZIP_IOAPI_OPENERS and args is not None:
        count, table = ZIP_IOAPI_OPENERS[name]
        if len(args) == count and re.sub(r"\s+", "", args[table]) not in NULL_ARGUMENTS:
            return None
        return name, f"{name} without a table of file functions opens with minizip's fopen: {GATEWAY}"
    return name, (f"{name} opens an archive by a path with minizip's fopen: use {name[:3]}Open2_64 with the "
                  "platform's file functions")


def extern_refusals(code):
    """(offset, why) of each extern "C" declaration and block."""
    out = []
    for m in re.finditer(r'\bextern\s*"C"', code.text):
        i = ahead(code.text, m.end())
        if code.text[i:i + 1] == "{" or code.text[i:i + 2] == "<%":
            out.append((m.start(), 'an extern "C" block outside src/platform (it would declare a system call '
                                   'the headers keep out)'))
            continue
        depth = 0
        for k in range(i, len(code.text)):
            c = code.text[k]
            if c in "([":
                depth += 1
            elif c in ")]":
                depth -= 1
            elif depth == 0 and c == ";":
                out.append((m.start(), 'an extern "C" declaration outside src/platform (it would declare a '
                                       "system call the headers keep out)"))
                break
            elif depth == 0 and (c == "{" or code.text[k:k + 2] == "<%"):
                break
    return out


def code_refusals(path, code, tree):
    code.own, code.error_codes = declared_names(code), error_code_names(code)
    found = []
    for m in WATCHED_NAME.finditer(code.text):
        name = m.group(0)
        zip_opener = ZIP_OPENERS.match(name)
        if name not in WATCHED and not zip_opener:
            continue
        parts, leading, _ = qualifier(code.text, m.start())
        if parts is None:
            continue
        kind = kind_of(parts, leading, tree.aliases)
        if kind is OTHER:
            continue
        why = zip_refusal(code, m, kind) if zip_opener else call_refusal(code, m, kind, tree)
        if why:
            found.append(Refusal(path, code.number_at(m.start()), code.line_at(m.start()), why[1], why[0]))
    for offset, why in extern_refusals(code):
        found.append(Refusal(path, code.number_at(offset), code.line_at(offset), why, 'extern "C"'))
    for start, end in code.macros:
        if re.search(r"##|%:%:", code.text[start:end]):
            found.append(Refusal(path, code.number_at(start), code.line_at(start),
                                 "token pasting outside src/platform (it could spell any name these rules "
                                 "refuse)", "##"))
    return found


class Tree:
    """What holds for every file of the tree: the names of std::filesystem, whether a
    using-directive brings its names in anywhere, and the POSIX names that a header of the
    program declares as functions of its own (a widget's `link`)."""

    def __init__(self, codes):
        self.aliases, self.using_filesystem = namespace_aliases(list(codes.values()))
        self.own = set()
        for path, code in codes.items():
            if SOURCE_FILES.search(path):
                continue
            own = declared_names(code) & POSIX_NAMES
            self.own |= {m.group(0) for m in WATCHED_NAME.finditer(code.text)
                         if m.group(0) in own and code.text[ahead(code.text, m.end()):][:1] == "("}


# ---------------------------------------------------------------- the tree
def check_file(path, text, code, visible, tree):
    layer = path.split("/", 1)[0]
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
            header = HEADER.match(argument)
            refusals.append(Refusal(path, number, line.strip(), why,
                                    "#include " + header.group(1) if header else None))
    if layer != PLATFORM:
        refusals += code_refusals(path, code, tree)
    refusals.sort(key=lambda r: r.number)
    return refusals


def check(src, roots):
    files = []
    for folder, dirs, names in os.walk(src):
        dirs.sort()
        for file in sorted(names):
            files.append(os.path.relpath(os.path.join(folder, file), src).replace(os.sep, "/"))
    texts, codes = {}, {}
    for path in files:
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
            texts[path] = f.read()
        if not path.startswith(PLATFORM + "/"):
            codes[path] = Code(logical_lines(texts[path], blank=True))
    tree = Tree(codes)
    refusals = []
    for path in files:
        layer = path.split("/", 1)[0]
        root = os.path.join(roots, layer)
        if "/" not in path or not os.path.isdir(root):
            refusals.append(Refusal(path, None, "", "not in a layer with an include root"))
            continue
        refusals += check_file(path, texts[path], codes.get(path), set(os.listdir(root)), tree)
    return [str(r) for r in refusals]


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
