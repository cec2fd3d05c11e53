#!/usr/bin/env python3
"""Tests of check_symbols.py.

usage: check_symbols_test.py CXX [WINDOWS_CXX]

CXX is the Linux build's C++ compiler, WINDOWS_CXX the Windows build's (left out, or missing
from the machine, its cases are skipped). Each case of the tables below is compiled on its own,
as the layers' sources are (C++20, optimised), and the object the compiler made is handed to the
check: the ones marked refused must be refused, the others let through. Then a build folder
made of such objects shows what the check prints and when it fails.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_symbols  # noqa: E402

CXX = WINDOWS_CXX = None

REFUSED, ALLOWED = True, False
LINUX, WINDOWS, BOTH = "linux", "windows", "both"

# (name, where it compiles, source, refused?). Each spelling slips past a reading of the
# source text one way or another; the symbol it needs is the same.
SPELLINGS = [
    ("a namespace alias of std", BOTH,
     "#include <fstream>\nnamespace s = std;\nvoid f() { s::ofstream out(\"x\"); out << 1; }", REFUSED),
    ("a namespace alias of std::filesystem", BOTH,
     "#include <filesystem>\nnamespace f = std::filesystem;\nvoid g() { f::remove(\"x\"); }", REFUSED),
    ("a macro alias of std", BOTH,
     "#include <filesystem>\n#define S std\nvoid g() { S::filesystem::rename(\"a\", \"b\"); }", REFUSED),
    ("a macro alias of std::filesystem", BOTH,
     "#include <filesystem>\n#define FS std::filesystem\nvoid g() { FS::create_directories(\"a\"); }", REFUSED),
    ("a field named remove", BOTH,
     "#include <cstdio>\nstruct Ops { int (*remove)(const char*); };\nOps ops{&std::remove};\n"
     "void g() { ops.remove(\"x\"); }", REFUSED),
    ("an empty macro before a call", BOTH,
     "#include <filesystem>\n#define NOTHING\nvoid g() { std::filesystem::remove_all NOTHING (\"x\"); }", REFUSED),
    ("copy with its options in a variable", BOTH,
     "#include <filesystem>\nvoid g() { auto o = std::filesystem::copy_options::recursive;\n"
     "  std::filesystem::copy(\"a\", \"b\", o); }", REFUSED),
    ("ifstream::open with out", BOTH,
     "#include <fstream>\nvoid g() { std::ifstream f; f.open(\"x\", std::ios::out); }", REFUSED),
    ("std::__basic_file", BOTH,
     "#include <fstream>\nvoid g() { std::__basic_file<char> f(nullptr); f.open(\"x\", std::ios::out); }", REFUSED),
    ("fork", LINUX, "#include <unistd.h>\nint g() { return fork(); }", REFUSED),
    ("execl", LINUX, "#include <unistd.h>\nvoid g() { execl(\"/bin/sh\", \"sh\", nullptr); }", REFUSED),
    ("zlib's gzopen", BOTH,
     "#include <zlib.h>\nvoid g() { gzFile f = gzopen(\"x\", \"wb\"); gzclose(f); }", REFUSED),
    ("argument-dependent lookup", BOTH,
     "#include <filesystem>\nvoid g(const std::filesystem::path& p) { remove_all(p); }", REFUSED),
    ("std::system through a pointer", BOTH,
     "#include <cstdlib>\nint (*run)(const char*) = std::system;\nint g() { return run(\"x\"); }", REFUSED),
]

# Reads by a name, which go round the gateway's walk (a link followed, a pipe waited on).
RAW_READS = [
    ("an ifstream by its path", BOTH,
     "#include <fstream>\nint g() { std::ifstream in(\"x\"); return in.get(); }", REFUSED),
    ("fopen for reading", BOTH,
     "#include <cstdio>\nint g() { std::FILE* f = std::fopen(\"x\", \"rb\"); return f ? std::fclose(f) : 0; }",
     REFUSED),
    ("open for reading", LINUX, "#include <fcntl.h>\nint g() { return ::open(\"x\", O_RDONLY); }", REFUSED),
    ("openat for reading", LINUX, "#include <fcntl.h>\nint g(int d) { return ::openat(d, \"x\", O_RDONLY); }",
     REFUSED),
    ("opendir", LINUX, "#include <dirent.h>\nvoid* g() { return opendir(\"x\"); }", REFUSED),
    ("a directory iterator", BOTH,
     "#include <filesystem>\nint g() { int n = 0; for (auto& e : std::filesystem::directory_iterator(\"x\"))"
     " n += !e.path().empty(); return n; }", REFUSED),
    ("a recursive directory iterator", BOTH,
     "#include <filesystem>\nint g() { int n = 0;\n"
     "  for (auto& e : std::filesystem::recursive_directory_iterator(\"x\")) n += !e.path().empty(); return n; }",
     REFUSED),
    ("CreateFileW for reading", WINDOWS,
     "#include <windows.h>\nvoid* g() { return CreateFileW(L\"x\", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,"
     " nullptr); }", REFUSED),
    ("FindFirstFileW", WINDOWS,
     "#include <windows.h>\nvoid* g(WIN32_FIND_DATAW* d) { return FindFirstFileW(L\"x\\\\*\", d); }", REFUSED),
    ("_wfopen", WINDOWS,
     "#include <cstdio>\nstd::FILE* g() { return _wfopen(L\"x\", L\"rb\"); }", REFUSED),
    ("CreateProcessW", WINDOWS,
     "#include <windows.h>\nint g(STARTUPINFOW* s, PROCESS_INFORMATION* p) {\n"
     "  return CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, s, p); }", REFUSED),
]

# What the layers do every day, which the check must let through.
EVERYDAY = [
    ("paths and their parts", BOTH,
     "#include <filesystem>\n#include <string>\n"
     "std::string g(const std::filesystem::path& p) { return (p / \"x\").lexically_normal().string(); }", ALLOWED),
    ("the erase-remove idiom", BOTH,
     "#include <algorithm>\n#include <vector>\n"
     "void g(std::vector<int>& v) { v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }", ALLOWED),
    ("functions of the program's own named like the system's", BOTH,
     "namespace orv { int open(int); int rename(const char*); }\n"
     "int g() { return orv::open(1) + orv::rename(\"x\"); }", ALLOWED),
    ("a member named remove", BOTH,
     "struct Tree { int remove(const char*) const; };\nint g(const Tree& t) { return t.remove(\"x\"); }", ALLOWED),
    ("printing to the standard streams", BOTH,
     "#include <iostream>\nvoid g() { std::cout << \"hello\" << std::endl; std::cerr << 1; }", ALLOWED),
    ("string streams", BOTH,
     "#include <sstream>\n#include <string>\nstd::string g(int n) { std::ostringstream o; o << n; return o.str(); }",
     ALLOWED),
]

CASES = SPELLINGS + RAW_READS + EVERYDAY


def compiler_for(where):
    return {LINUX: [CXX], WINDOWS: [WINDOWS_CXX], BOTH: [CXX, WINDOWS_CXX]}[where]


def compile_case(cxx, source, folder, name):
    """The object made of `source` by `cxx`, in `folder`."""
    src = os.path.join(folder, name + ".cpp")
    obj = os.path.join(folder, name + ".o")
    with open(src, "w") as f:
        f.write(source + "\n")
    out = subprocess.run([cxx, "-std=c++20", "-O2", "-c", src, "-o", obj], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("%s does not compile %s:\n%s" % (cxx, name, out.stderr[-2000:]))
    return obj


def nm_for(cxx):
    """The nm beside a cross compiler (x86_64-w64-mingw32-g++-posix: x86_64-w64-mingw32-nm)."""
    base = os.path.basename(cxx)
    if "mingw32" in base:
        candidate = os.path.join(os.path.dirname(cxx), base.split("mingw32-")[0] + "mingw32-nm")
        if shutil.which(candidate):
            return candidate
    return "nm"


class CheckSymbolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="check-symbols-")
        jobs = []
        for i, (name, where, source, refused) in enumerate(CASES):
            for cxx in compiler_for(where):
                if cxx:
                    jobs.append((name, cxx, source, refused, "case%d-%s" % (i, "w" if cxx == WINDOWS_CXX else "l")))
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = {pool.submit(compile_case, cxx, source, cls.tmp, stem): (name, cxx, refused)
                       for name, cxx, source, refused, stem in jobs}
            cls.objects = [(futures[f][0], futures[f][1], f.result(), futures[f][2]) for f in futures]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_every_spelling_and_raw_read_is_refused_and_everyday_code_passes(self):
        for name, cxx, obj, refused in sorted(self.objects):
            with self.subTest(case=name, compiler=os.path.basename(cxx)):
                found = check_symbols.refusals_in(nm_for(cxx), obj)
                if refused:
                    self.assertTrue(found, "%s: nothing refused" % name)
                else:
                    self.assertEqual(found, {}, "%s: %s" % (name, found))

    def test_each_table_covers_both_builds_where_it_can(self):
        self.assertEqual(len(SPELLINGS), 14)
        windows = [n for n, where, _, _ in CASES if where in (WINDOWS, BOTH)]
        if WINDOWS_CXX:
            self.assertEqual(len([o for o in self.objects if o[1] == WINDOWS_CXX]), len(windows))

    def build_folder(self, objects):
        """A build folder whose core library holds `objects` (name in the archive: path)."""
        build = tempfile.mkdtemp(dir=self.tmp)
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_NM:FILEPATH=nm\n")
        members = []
        for member, path in objects.items():
            shutil.copy(path, os.path.join(build, member))
            members.append(member)
        subprocess.run(["ar", "rcs", os.path.join(build, "liborvandel_core.a")] + members, cwd=build, check=True)
        return build

    def linux_object(self, name):
        return next(obj for n, cxx, obj, _ in self.objects if n == name and cxx == CXX)

    def test_a_refusal_names_the_library_the_object_and_the_symbol(self):
        build = self.build_folder({"config.cpp.o": self.linux_object("an ifstream by its path"),
                                   "paths.cpp.o": self.linux_object("paths and their parts")})
        present, refusals = check_symbols.check_build(build)
        self.assertEqual(present, 1)
        self.assertEqual(len(refusals), 1, refusals)
        self.assertIn("liborvandel_core.a(config.cpp.o):", refusals[0])
        self.assertIn("std::basic_ifstream<char, std::char_traits<char> >", refusals[0])
        self.assertIn(check_symbols.WHY_STREAMS, refusals[0])
        out = subprocess.run([sys.executable, check_symbols.__file__, build], capture_output=True, text=True)
        self.assertEqual(out.returncode, 1)
        self.assertIn(check_symbols.GATEWAY, out.stdout)

    def test_the_toml_librarys_part_may_carry_only_its_file_stream(self):
        build = self.build_folder({"toml_library.cpp.o": self.linux_object("an ifstream by its path")})
        self.assertEqual(check_symbols.check_build(build), (1, []))
        build = self.build_folder({"toml_library.cpp.o": self.linux_object("a namespace alias of std::filesystem")})
        self.assertEqual(len(check_symbols.check_build(build)[1]), 1)

    def test_a_clean_build_passes_and_a_missing_one_is_named(self):
        build = self.build_folder({"paths.cpp.o": self.linux_object("paths and their parts")})
        self.assertEqual(subprocess.run([sys.executable, check_symbols.__file__, build]).returncode, 0)
        empty = tempfile.mkdtemp(dir=self.tmp)
        self.assertEqual(subprocess.run([sys.executable, check_symbols.__file__, empty],
                                        capture_output=True).returncode, 2)
        self.assertEqual(subprocess.run([sys.executable, check_symbols.__file__, "--optional", empty],
                                        capture_output=True).returncode, check_symbols.SKIPPED)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    CXX = sys.argv[1]
    WINDOWS_CXX = sys.argv[2] if len(sys.argv) > 2 and shutil.which(sys.argv[2]) else None
    unittest.main(argv=sys.argv[:1])
