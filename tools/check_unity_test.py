#!/usr/bin/env python3
"""Tests of check_unity.py.

usage: check_unity_test.py CXX

Each case's files are written to a temporary folder and scanned as the sources of one unit;
the complaints must name exactly the places the case expects. A small build folder of two
unit files then shows that sources which compile in units of their own are refused when they
clash as one.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
import check_unity  # noqa: E402

CXX = None

# (name, {file: text}, the complaints as (kind, file or helper name, line or None)).
CASES = [
    ("a using-directive in the file's namespace",
     {"a.cpp": "namespace orv {\n\nusing namespace colours;\n\n}\n"},
     [("using", "a.cpp", 3)]),
    ("a using-directive at the very top",
     {"a.cpp": "#include <chrono>\nusing namespace std::chrono_literals;\n"},
     [("using", "a.cpp", 2)]),
    ("a using-directive in an unnamed namespace",
     {"a.cpp": "namespace orv {\nnamespace {\nusing namespace colours;\n}\n}\n"},
     [("using", "a.cpp", 3)]),
    ("a using-directive inside a function",
     {"a.cpp": "namespace orv {\nint f() {\n  using namespace std::chrono;\n  return 1;\n}\n}\n"},
     []),
    ("a using-directive inside a lambda at namespace scope",
     {"a.cpp": "namespace orv {\nauto f = [] {\n  using namespace std::chrono;\n  return 1;\n};\n}\n"},
     []),
    ("a using-directive in comments, strings and a directive",
     {"a.cpp": ("// using namespace a;\n/* using namespace b;\n*/\nconst char* t = \"using namespace c;\";\n"
                "const char* r = R\"x(using namespace d;)x\";\n#define U using namespace e;\n")},
     []),
    ("a using-declaration and a namespace alias",
     {"a.cpp": "namespace orv {\nusing colours::RED;\nnamespace c = colours;\n}\n"},
     []),
    ("a helper in an unnamed namespace in two files",
     {"a.cpp": "namespace orv {\nnamespace {\nstd::string trim(std::string_view s) { return {}; }\n}\n}\n",
      "b.cpp": "namespace orv {\nnamespace {\n\nstd::string trim(const std::string& s) { return s; }\n}\n}\n"},
     [("helper", "trim", None)]),
    ("a static helper in two files",
     {"a.cpp": "static bool blank(char c) { return c == ' '; }\n",
      "b.cpp": "namespace orv {\nstatic inline bool blank(int c);\n}\n"},
     [("helper", "blank", None)]),
    ("a helper template in an unnamed namespace in two files",
     {"a.cpp": "namespace {\ntemplate <class T, int N = sizeof(T)>\nT pick(T a) { return a; }\n}\n",
      "b.cpp": "namespace {\nint pick(int a, int b) { return a; }\n}\n"},
     [("helper", "pick", None)]),
    ("overloads of one helper in one file",
     {"a.cpp": "namespace {\nint size(int a) { return a; }\nint size(char a) { return a; }\n}\n"},
     []),
    ("helpers of distinct names, members and functions of the layer",
     {"a.cpp": ("namespace orv {\nnamespace {\nstruct Box { int size() const { return 1; } };\n"
                "int box_size(const Box& b) { return b.size(); }\n}\nint size(int a) { return a; }\n}\n"),
      "b.cpp": ("namespace orv {\nnamespace {\nstruct Crate { int size() const { return 2; } };\n"
                "const int LIMIT = 3;\n}\nint size(char a) { return a; }\n}\n")},
     []),
    ("the return type's template arguments are no name",
     {"a.cpp": "namespace {\nstd::function<std::unique_ptr<Sink>(int&)> fields_of(int n) { return {}; }\n}\n",
      "b.cpp": "namespace {\nstd::function<std::unique_ptr<Sink>(char&)> sinks_of(char n) { return {}; }\n}\n"},
     []),
]


def write(folder, files):
    paths = []
    for name, text in files.items():
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        paths.append(path)
    return paths


class Scan(unittest.TestCase):
    def test_each_case_refuses_exactly_what_it_expects(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                complaints = check_unity.scan_files(write(tmp, files))
                self.assertEqual(len(complaints), len(expected), complaints)
                for (kind, what, line), complaint in zip(expected, complaints):
                    if kind == "using":
                        self.assertIn(f"{os.path.join(tmp, what)}:{line}: `using namespace", complaint)
                    else:
                        self.assertIn(f"the helper `{what}` is defined in more than one file", complaint)
                        for path in files:
                            self.assertIn(os.path.join(tmp, path), complaint)


class WholeUnit(unittest.TestCase):
    def test_sources_that_clash_only_as_one_unit_are_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            # Each file's own type of one name: fine in units of their own, a redefinition in one.
            sources = write(tmp, {"a.cpp": "namespace {\nstruct Box { int a; };\n}\nint a() { return Box{1}.a; }\n",
                                  "b.cpp": "namespace {\nstruct Box { char b; };\n}\nint b() { return Box{2}.b; }\n"})
            unity = os.path.join(tmp, "CMakeFiles", "t.dir", "Unity")
            os.makedirs(unity)
            entries = []
            for i, source in enumerate(sources):
                unit = os.path.join(unity, f"unity_{i}_cxx.cxx")
                with open(unit, "w", encoding="utf-8") as f:
                    f.write(f'/* generated by CMake */\n\n#include "{source}"\n\n')
                entries.append({"directory": tmp, "file": unit,
                                "command": f"{CXX} -std=c++20 -Wall -o {unit}.o -c {unit}"})
                self.assertEqual(subprocess.run([CXX, "-std=c++20", "-fsyntax-only", unit]).returncode, 0)
            with open(os.path.join(tmp, "compile_commands.json"), "w", encoding="utf-8") as f:
                json.dump(entries, f)
            run = subprocess.run([sys.executable, os.path.join(TOOLS, "check_unity.py"), tmp, "t"],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("t: its 2 sources do not compile as one unit", run.stdout)
            self.assertIn("b.cpp:2:8: error: redefinition", run.stdout)
            # Nothing written beside the sources.
            self.assertEqual(sorted(os.listdir(unity)), ["unity_0_cxx.cxx", "unity_1_cxx.cxx"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CXX = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
