#!/usr/bin/env python3
"""Checks that a layer's sources still compile when the unity build joins all of them into one unit.

The build joins a layer's sources a few at a time; which files meet in one unit then depends on
the batch size and on the order of the files. This check takes every source the build joins for
one target (from the build's own unit files, in their order) and

  * compiles them as one unit, with the target's own compile command and -fsyntax-only (the
    clashes a unit of all of them would meet, without generating code): a helper defined twice,
    a name that now means something else and no longer converts;
  * refuses, in each of those sources, a using-directive at file scope (it reaches every file
    after it in the unit, where a name may then quietly resolve to another namespace's), and a
    function of internal linkage (in an unnamed namespace, or static at namespace scope) whose
    name another of those sources gives a function of its own (overloads that differ in their
    parameters compile, and a call may reach the other file's).

Usage: check_unity.py BUILD_DIR TARGET   (compile_commands.json must be in BUILD_DIR)
       check_unity.py --scan FILE...     (only the checks of the text, for the files given)
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

IDENT = re.compile(r"[A-Za-z_]\w*")


def strip_code(text):
    """The text with comments, string and character literals and preprocessor lines blanked
    out (newlines kept, so that offsets still give line numbers)."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A directive, with its continued lines.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
            continue
        if c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def drop_template_heads(head):
    """`head` without its leading `template <...>` parts."""
    while True:
        m = re.match(r"\s*template\s*<", head)
        if not m:
            return head
        depth, i = 1, m.end()
        while i < len(head) and depth:
            depth += {"<": 1, ">": -1}.get(head[i], 0)
            i += 1
        head = head[i:]


def function_name(head):
    """The name a declaration at namespace scope gives a function, or None."""
    head = drop_template_heads(head)
    paren, angle = -1, 0
    for i, c in enumerate(head):
        if c == "<":
            angle += 1
        elif c == ">":
            angle = max(0, angle - 1)
        elif c == "(" and angle == 0:
            paren = i
            break
    if paren < 0 or "=" in head[:paren]:
        return None  # a variable (perhaps holding a lambda), or no declaration
    if re.match(r"\s*(struct|class|union|enum|using|typedef|namespace|static_assert)\b", head):
        return None
    names = IDENT.findall(head[:paren])
    if not names or names[-1] in ("operator", "decltype", "alignas", "noexcept", "requires"):
        return None
    if re.search(r"\boperator\b", head[:paren]):
        return None
    return names[-1]


def scan(text):
    """(file-scope using-directives, internal function names) of one source, each with its line."""
    code = strip_code(text)
    usings, internal = [], []
    # Each open brace: (is a namespace, is an unnamed namespace).
    stack = []
    head_start = 0
    paren = 0

    def line_of(offset):
        return code.count("\n", 0, offset) + 1

    def at_file_scope():
        return all(kind[0] for kind in stack)

    def note_head(end):
        head = code[head_start:end]
        stripped = head.strip()
        if not stripped or not at_file_scope():
            return
        start = head_start + len(head) - len(head.lstrip())
        if re.match(r"using\s+namespace\b", stripped):
            usings.append((line_of(start), " ".join(stripped.split())))
            return
        unnamed = any(kind[1] for kind in stack)
        is_static = re.match(r"(?:\w+\s+)*?static\b", drop_template_heads(stripped).lstrip()) is not None
        if unnamed or is_static:
            name = function_name(stripped)
            if name:
                internal.append((line_of(start), name))

    for i, c in enumerate(code):
        if c == "(":
            paren += 1
        elif c == ")":
            paren = max(0, paren - 1)
        elif paren:
            continue
        elif c == ";":
            note_head(i)
            head_start = i + 1
        elif c == "{":
            head = code[head_start:i]
            ns = re.match(r"\s*(?:inline\s+)?namespace\b\s*([\w:]*)\s*$", head)
            extern_c = re.match(r'\s*extern\s*""\s*$', head)
            if ns or extern_c:
                stack.append((True, bool(ns) and not ns.group(1)))
            else:
                note_head(i)
                stack.append((False, False))
            head_start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            head_start = i + 1
    return usings, internal


def scan_files(paths):
    """The complaints about `paths`, sources joined into one unit, as lines of text."""
    complaints = []
    homes = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            usings, internal = scan(f.read())
        for line, text in usings:
            complaints.append(f"{path}:{line}: `{text}` at file scope reaches every file after it in a unity unit; "
                              "qualify the names or put the directive inside a function")
        for line, name in internal:
            homes.setdefault(name, {}).setdefault(path, line)
    for name, where in sorted(homes.items()):
        if len(where) > 1:
            places = ", ".join(f"{p}:{l}" for p, l in where.items())
            complaints.append(f"the helper `{name}` is defined in more than one file of one unity unit ({places}): "
                              "give it one home, or distinct names")
    return complaints


def unit_sources(build_dir, target):
    """The sources the build joins for `target`, in the order of its unit files. Only the units
    the build compiles now count: a unit file that an earlier configuration of the same build
    folder wrote stays on disk when the sources of the layer change."""
    unity_dir = os.path.join(build_dir, "CMakeFiles", target + ".dir", "Unity")
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        compiled = {os.path.realpath(os.path.join(e["directory"], e["file"])) for e in json.load(f)}
    units = sorted((f for f in os.listdir(unity_dir) if re.fullmatch(r"unity_\d+_cxx\.cxx", f)
                    and os.path.realpath(os.path.join(unity_dir, f)) in compiled),
                   key=lambda f: int(f.split("_")[1]))
    sources = []
    for unit in units:
        with open(os.path.join(unity_dir, unit), encoding="utf-8") as f:
            sources += re.findall(r'^#include "([^"]+)"', f.read(), re.M)
    return [os.path.join(unity_dir, u) for u in units], sources


def compile_command(build_dir, unit_file):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        for entry in json.load(f):
            if os.path.realpath(os.path.join(entry["directory"], entry["file"])) == os.path.realpath(unit_file):
                args = entry.get("arguments") or shlex.split(entry["command"])
                return entry["directory"], args
    raise SystemExit(f"{unit_file}: not in compile_commands.json")


def syntax_only(args, source):
    """`args` (one compile command) made to read `source` and write nothing."""
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-c", "-MT", "-MF", "-MQ"):
            skip = True
        elif a in ("-MD", "-MMD") or a.endswith(".cxx"):
            pass
        else:
            out.append(a)
    return out + ["-fsyntax-only", source]


def main(argv):
    if len(argv) >= 2 and argv[0] == "--scan":
        complaints = scan_files(argv[1:])
        print("\n".join(complaints) or "no clashes")
        return 1 if complaints else 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, target = argv
    units, sources = unit_sources(build_dir, target)
    if not sources:
        print(f"{target}: no unity sources under {build_dir}", file=sys.stderr)
        return 2
    status = 0
    complaints = scan_files(sources)
    if complaints:
        print("\n".join(complaints))
        status = 1
    if len(sources) == 1:
        print(f"{target}: 1 source, joined with no other")
        return status
    directory, args = compile_command(build_dir, units[0])
    with tempfile.TemporaryDirectory() as tmp:
        whole = os.path.join(tmp, target + "_whole.cxx")
        with open(whole, "w", encoding="utf-8") as f:
            f.writelines(f'#include "{s}"\n' for s in sources)
        run = subprocess.run(syntax_only(args, whole), cwd=directory, capture_output=True, text=True)
    if run.returncode != 0:
        errors = [l for l in run.stderr.splitlines() if "error" in l]
        print(f"{target}: its {len(sources)} sources do not compile as one unit:")
        print("\n".join(errors[:40] or run.stderr.splitlines()[-40:]))
        status = 1
    if status == 0:
        print(f"{target}: {len(sources)} sources compile as one unit")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
