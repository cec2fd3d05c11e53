#!/usr/bin/env python3
"""What the layers above the platform ask of the system, read from what the compiler made of them.

usage: check_symbols.py [--optional] BUILD [[--optional] BUILD...]

BUILD is a build folder (build/linux, build/windows): its static libraries of the layers that
sit above src/platform (base included, which names no OS at all) are listed with the build's own
`nm -u --demangle`, and every undefined symbol that opens, creates, renames, removes or links a
file by its name, lists a folder or starts a process is refused, with the library, the object
and the sources compiled into it. However a call is spelt in the source (an alias, a macro, a
field, options in a variable, a library's own opener), the symbol it needs is the same, so no
spelling walks round this check; tools/check_layout.py reads the sources for the quicker, line
by line messages. Only src/platform, whose gateway (platform/owned_tree.h) does this work for
everyone else, and the third-party libraries it links (minizip, the GUI toolkit) may need them.

The refused symbols:
- C and POSIX: open, openat, creat, fopen, freopen, tmpfile, mkstemp and its kin, rename*,
  unlink*, remove, rmdir, mkdir*, mkfifo*, mknod*, link*, symlink*, truncate, chmod, chown,
  utime*, opendir, scandir, ftw, nftw, glob, fork, vfork, clone, exec*, posix_spawn*, system,
  popen, zlib's gzopen*; the fortified and 64-bit forms and the _w forms of the
  Windows C library (_wfopen, _wopen, _wrename, _wspawnv, ...) too;
- C++: std::filesystem's mutators (create_directory, create_directories, remove, remove_all,
  rename, copy, copy_file, copy_symlink, create_symlink, create_directory_symlink,
  create_hard_link, resize_file, permissions, last_write_time with a time), its directory
  iterators, and anything of std::basic_ifstream, basic_ofstream, basic_fstream, basic_filebuf
  and std::__basic_file;
- the libraries' openers by a path: minizip's zipOpen, unzOpen and the tables that make it use
  fopen, the TOML library's parse_file, {fmt}'s files; the TOML library's compiled part
  (core/toml_library.cpp) may carry the file stream of its parse_file, which nothing calls;
- Windows: CreateFile*, OpenFile, ReOpenFile, MoveFile*, ReplaceFile*, DeleteFile*,
  RemoveDirectory*, CreateDirectory*, CopyFile*, CreateHardLink*, CreateSymbolicLink*,
  SetFileInformationByHandle, FindFirstFile*, CreateProcess*, ShellExecute*, WinExec,
  SHFileOperation*, SHCreateDirectory*, Nt/ZwCreateFile, Nt/ZwOpenFile.

The exit code is 1 when anything is refused, 2 when a build holds none of the libraries; a
build named after --optional that is not there is passed over (77 when nothing was checked).
"""
import os
import re
import subprocess
import sys

# The static libraries of the layers above the platform, as CMake names them.
LAYER_LIBRARIES = ["orvandel_%s" % name for name in
                   ("base", "core", "install", "game", "reports", "ui", "app", "window_app")]

C_CALLS = frozenset("""
open open64 openat openat64 __open __open64 __open_2 __open64_2 __openat_2 __openat64_2
creat creat64 fopen fopen64 freopen freopen64 tmpfile tmpfile64 tmpnam tempnam
mkstemp mkstemp64 mkstemps mkstemps64 mkostemp mkostemp64 mkostemps mkostemps64 mkdtemp mktemp
rename renameat renameat2 unlink unlinkat remove rmdir mkdir mkdirat mkfifo mkfifoat mknod mknodat
__xmknod __xmknodat link linkat symlink symlinkat truncate truncate64 chmod fchmodat chown lchown
fchownat utime utimes lutimes utimensat futimesat name_to_handle_at open_by_handle_at
opendir scandir scandir64 scandirat ftw ftw64 nftw nftw64 glob glob64
fork vfork _Fork clone clone3 execl execle execlp execv execve execvp execvpe execveat fexecve
posix_spawn posix_spawnp system popen
gzopen gzopen64 gzopen_w
_open _wopen _sopen _wsopen _sopen_s _wsopen_s _creat _wcreat _wfopen _wfopen_s fopen_s _wfreopen
_wfreopen_s freopen_s _fsopen _wfsopen _wtmpfile _tmpfile _mktemp _wmktemp _mktemp_s _wmktemp_s
_rename _wrename _wremove _unlink _wunlink _mkdir _wmkdir _rmdir _wrmdir _chmod _wchmod _utime _wutime
_utime64 _wutime64 _utime32 _wutime32 _system _wsystem _popen _wpopen _opendir _wopendir
_findfirst _findfirst32 _findfirst64 _findfirsti64 _wfindfirst _wfindfirst32 _wfindfirst64 _wfindfirsti64
_execl _execle _execlp _execlpe _execv _execve _execvp _execvpe _wexecl _wexecle _wexeclp _wexeclpe
_wexecv _wexecve _wexecvp _wexecvpe _spawnl _spawnle _spawnlp _spawnlpe _spawnv _spawnve _spawnvp
_spawnvpe _wspawnl _wspawnle _wspawnlp _wspawnlpe _wspawnv _wspawnve _wspawnvp _wspawnvpe
""".split())

WINDOWS_CALLS = re.compile(r"""(?x)^(
    CreateFile(A|W|2|FromAppW|TransactedA|TransactedW)? | OpenFile | ReOpenFile | _lopen | _lcreat
  | MoveFile(A|W|ExA|ExW|WithProgressA|WithProgressW|TransactedA|TransactedW)
  | ReplaceFile(A|W)? | DeleteFile(A|W|TransactedA|TransactedW|FromAppW)
  | RemoveDirectory(A|W|TransactedA|TransactedW|FromAppW)
  | CreateDirectory(A|W|ExA|ExW|TransactedA|TransactedW|FromAppW)
  | CopyFile(A|W|ExA|ExW|2|TransactedA|TransactedW|FromAppW) | CreateHardLink(A|W|TransactedA|TransactedW)
  | CreateSymbolicLink(A|W|TransactedA|TransactedW) | SetFileInformationByHandle
  | FindFirstFile(A|W|ExA|ExW|TransactedA|TransactedW|NameW|NameTransactedW)
  | CreateProcess(A|W|AsUserA|AsUserW|WithLogonW|WithTokenW|InternalW) | ShellExecute(A|W|ExA|ExW)
  | WinExec | SHFileOperation(A|W) | SHCreateDirectory(ExA|ExW)? | (Nt|Zw)(CreateFile|OpenFile)
)$""")

FS_MUTATORS = ("create_directory create_directories remove remove_all rename copy copy_file copy_symlink "
               "create_symlink create_directory_symlink create_hard_link resize_file permissions").split()
# std::filesystem (and std::experimental::filesystem) with the inline namespaces libstdc++ puts
# its names in: a function of it by its name alone, up to its argument list.
FILESYSTEM = r"std::(?:experimental::)?filesystem::(?:v1::)?(?:__cxx11::)?"
FS_MUTATOR = re.compile(r"(?:^|[\s*&])%s(%s)\(" % (FILESYSTEM, "|".join(FS_MUTATORS)))
# last_write_time only reads, unless it is given a time to set.
FS_TIME_SETTER = re.compile(r"(?:^|[\s*&])%slast_write_time\(.*(?:time_point|chrono)" % FILESYSTEM)
FS_ITERATOR = re.compile(r"%s(?:recursive_)?directory_iterator\b" % FILESYSTEM)
FILE_STREAMS = re.compile(r"\bstd::(?:basic_ifstream|basic_ofstream|basic_fstream|basic_filebuf|__basic_file)<")
# The libraries' own openers by a path: minizip's (and the tables that make it use fopen), the
# TOML library's parse_file, {fmt}'s files.
LIBRARY_OPENERS = frozenset("""
zipOpen zipOpen64 zipOpen2 zipOpen3 unzOpen unzOpen64 unzOpen2 fill_fopen_filefunc fill_fopen64_filefunc
fill_win32_filefunc fill_win32_filefunc64 fill_win32_filefunc64A fill_win32_filefunc64W
""".split())
LIBRARY_OPENER = re.compile(r"(?:^|[\s*&])(?:toml::(?:v\d+::)?(?:ex::|noex::)?parse_file|"
                            r"fmt::(?:v\d+::)?(?:file::file|file::open_buffered_file|buffered_file::buffered_file|"
                            r"output_file|ostream::ostream))\(")
# The TOML library's compiled part (core/toml_library.cpp) holds its parse_file, which opens a
# file stream and which nothing calls (a call of it is refused above): only those symbols are
# let through there.
LIBRARY_PARTS = {"toml_library.cpp": "file streams"}

WHY_STREAMS = "a file stream opens a file by its name"
WHY_ITERATOR = "a directory iterator lists a folder by its name and follows links"
WHY_MUTATOR = "it changes the file system by a name"
WHY_LIBRARY = "a library's opener opens a file by its name"
WHY_CALL = "it opens, makes, renames, removes or links a file by its name, lists a folder or starts a process"
GATEWAY = "outside src/platform files are read, written and listed only through the platform's gateway"


def refusal_reason(symbol):
    """Why `symbol` (as nm --demangle prints it) is refused, or None."""
    name = symbol.strip()
    bare = name[len("__imp_"):] if name.startswith("__imp_") else name
    if bare in C_CALLS or WINDOWS_CALLS.match(bare):
        return WHY_CALL
    if bare in LIBRARY_OPENERS or LIBRARY_OPENER.search(name):
        return WHY_LIBRARY
    if FILE_STREAMS.search(name):
        return WHY_STREAMS
    if FS_ITERATOR.search(name):
        return WHY_ITERATOR
    if FS_MUTATOR.search(name) or FS_TIME_SETTER.search(name):
        return WHY_MUTATOR
    return None


def build_nm(build):
    """The nm of the build's own tool chain (CMakeCache.txt), else the system's."""
    cache = os.path.join(build, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("CMAKE_NM:"):
                    return line.split("=", 1)[1].strip()
    return "nm"


def undefined_symbols(nm, library):
    """{object: [symbol, ...]} of a static library or an object file."""
    out = subprocess.run([nm, "-u", "--demangle", "-A", library], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("%s %s: %s" % (nm, library, out.stderr.strip()))
    found = {}
    for line in out.stdout.splitlines():
        # "library:object:                 U symbol", or "object:                 U symbol".
        head, sep, symbol = line.partition(" U ")
        if not sep:
            continue
        where = head.rstrip().rstrip(":")
        obj = where[len(library) + 1:] if where.startswith(library + ":") else where
        found.setdefault(os.path.basename(obj), []).append(symbol.strip())
    return found


def unity_sources(build, library, obj):
    """The sources CMake compiled together into a unity object, relative to src/ where they lie there."""
    name = os.path.splitext(obj)[0]  # unity_0_cxx.cxx
    path = os.path.join(build, "CMakeFiles", library + ".dir", "Unity", name)
    if not os.path.exists(path):
        return []
    sources = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r'\s*#include\s+"(.*)"', line)
            if m:
                p = m.group(1)
                sources.append(p.split("/src/", 1)[1] if "/src/" in p else p)
    return sources


def let_through(obj, why):
    """Whether the refusal `why` is one the library part compiled into `obj` may carry."""
    source = obj.rsplit(".", 1)[0]  # toml_library.cpp.o -> toml_library.cpp
    return LIBRARY_PARTS.get(source) == "file streams" and why == WHY_STREAMS


def refusals_in(nm, library_file):
    """The refused symbols of a library or an object file: {object: [(symbol, why), ...]}."""
    out = {}
    for obj, symbols in sorted(undefined_symbols(nm, library_file).items()):
        for symbol in sorted(set(symbols)):
            why = refusal_reason(symbol)
            if why and not let_through(obj, why):
                out.setdefault(obj, []).append((symbol, why))
    return out


def check_build(build):
    nm = build_nm(build)
    refusals = []
    present = 0
    for library in LAYER_LIBRARIES:
        path = os.path.join(build, "lib%s.a" % library)
        if not os.path.exists(path):
            continue
        present += 1
        for obj, found in refusals_in(nm, path).items():
            sources = unity_sources(build, library, obj)
            where = "%s(%s)" % (os.path.relpath(path), obj)
            if sources:
                where += ", compiled from " + ", ".join(sources)
            refusals.append(where + ":\n" + "".join("  %s: %s\n" % (symbol, why) for symbol, why in found))
    return present, refusals


# The exit code when the only build named is optional and not there (ctest's skip).
SKIPPED = 77


def main(argv):
    builds, optional = [], False
    for arg in argv[1:]:
        if arg == "--optional":
            optional = True
            continue
        builds.append((arg, optional))
        optional = False
    if not builds:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    status, checked = 0, 0
    for build, is_optional in builds:
        present, refusals = check_build(build)
        if present == 0:
            if is_optional:
                print("%s: not built; its libraries are not checked" % build)
                continue
            print("%s: none of the layers' libraries is built there" % build, file=sys.stderr)
            status = max(status, 2)
            continue
        checked += 1
        for r in refusals:
            print(r, end="")
        if refusals:
            print(GATEWAY)
            status = max(status, 1)
    if status == 0 and checked == 0:
        return SKIPPED
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
