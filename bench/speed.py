#!/usr/bin/env python3
"""The launcher's slow paths, each measured end to end beside the standalone tool (or the
floor) that does the same work, on this machine and in one run.

Rerun (Linux build, about twenty minutes, needs ~4 GB in the temporary folder and ~3 GB
in /dev/shm; bsdtar comes with Debian's libarchive-tools):

    cmake --preset linux && cmake --build build/linux -j8
    cmake --build build/linux --target download_bench save_check_bench
    python3 bench/speed.py                        # every figure
    python3 bench/speed.py saves install download # some of them: update, scaling,
                                                  # components, saves, install, startup,
                                                  # download
    RUNS=15 python3 bench/speed.py startup        # more runs per median (default 7, the least)

Each pair of commands runs interleaved (ours, peer, ours, peer, ...) at least 7 times and
the medians are compared; the ratio is ours / peer. Every figure is printed with the
machine's 1-minute load average over its runs (lowest-highest): a figure taken while
other work runs can be off by half, so compare figures of a quiet machine (load well
below the number of cores). Floors come from `openssl speed` and from the stat-only walk
`find -printf`. Hashing is compared with `openssl dgst -sha256`, whose SHA-256 uses the
CPU's SHA instructions (coreutils' sha256sum does not). This script measures and prints;
it never asserts.
"""
import hashlib
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILD = os.environ.get("BUILD", os.path.join(SOURCE, "build", "linux"))
RUNS = max(7, int(os.environ.get("RUNS", "7")))
FIGURES = ["update", "scaling", "components", "saves", "install", "startup", "download"]

results = []  # (figure, ours, peer, ratio, floor, goal, load)
loads = []  # the load average seen at each round of the measure running now


def note(text):
    print(text, flush=True)


def run(cmd, env=None, cwd=None, check=True):
    """Wall seconds and standard output of one child process. A run that another program
    on this machine disturbed (a game stand-in of a test suite makes --update refuse) is
    repeated once that program has gone."""
    for attempt in range(60):
        t = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd)
        out, err = p.communicate()
        wall = time.perf_counter() - t
        if b"they have Orvandel files open" not in out:
            break
        time.sleep(1)
    if check and p.returncode != 0:
        note("  ! %s exited with %d: %s" % (" ".join(cmd[:3]), p.returncode, (out + err).decode(errors="replace")[:400]))
    return wall, out.decode(errors="replace")


def peak_kib(cmd, env=None):
    """Peak resident memory of the program itself: GNU time reports its child's, which
    starts from time's own small image (a child of this script would start from a copy of
    the Python interpreter, whose size would hide the program's)."""
    p = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       env=env, text=True)
    return int(p.stderr.strip().splitlines()[-1])


def shell(command, env=None):
    return run(["bash", "-c", command], env=env)


def load_now():
    return os.getloadavg()[0]


def load_span():
    """The load averages seen since the last call, as text; starts the next span."""
    seen = loads[:] or [load_now()]
    del loads[:]
    return "load %.1f-%.1f" % (min(seen), max(seen))


def interleaved(pairs, runs=RUNS, warm=1):
    """Runs each (label, cmd, env[, before]) in turn, `runs` times (at least 7); returns the
    median seconds of each. `before`, when given, runs untimed ahead of each run."""
    runs = max(7, runs)
    pairs = [p if len(p) == 4 else (p[0], p[1], p[2], None) for p in pairs]
    for _ in range(warm):
        for _, cmd, env, before in pairs:
            if before:
                before()
            run(cmd, env=env)
    times = {label: [] for label, _, _, _ in pairs}
    for _ in range(runs):
        loads.append(load_now())
        for label, cmd, env, before in pairs:
            if before:
                before()
            times[label].append(run(cmd, env=env)[0])
    loads.append(load_now())
    return {label: statistics.median(v) for label, v in times.items()}


def openssl_rate(*args):
    """Bytes per second that `openssl speed` reports for one algorithm at 1 MiB blocks."""
    out = subprocess.run(["openssl", "speed", "-seconds", "2", "-bytes", "1048576", *args],
                         capture_output=True, text=True).stdout
    line = [l for l in out.splitlines() if l.strip()][-1]
    return float(line.split()[-1].rstrip("k")) * 1000.0


def record(figure, ours, peer, floor, goal, load=None):
    ratio = ours / peer if peer else float("nan")
    results.append((figure, ours, peer, ratio, floor, goal, load or load_span()))


def ms(s):
    return "%.1f ms" % (s * 1000)


# ---------------------------------------------------------------- shared setup
class Setup:
    def __init__(self, work):
        self.work = work
        self.site = os.path.join(work, "site")
        os.makedirs(self.site)
        self.local = os.path.join(work, "local")
        os.makedirs(self.local)
        self.server = None
        self.port = None

    def start_server(self):
        port_file = os.path.join(self.work, "port.json")
        self.server = subprocess.Popen(
            [sys.executable, os.path.join(SOURCE, "tests", "fixtures", "server.py"), "--root", self.site,
             "--port-file", port_file, "--lifetime", "7200"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        self.port = json.load(open(port_file))["http"]

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def launcher(self, name, install, manifest):
        """A copy of the launcher in a folder of its own, whose settings file names the
        install and the manifest."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        exe = os.path.join(folder, "orvandel")
        shutil.copy2(os.path.join(BUILD, "orvandel"), exe)
        with open(os.path.join(folder, "orvandel-launcher.toml"), "w") as f:
            f.write('install_dir = "%s"\nmanifest_url = "%s"\n' % (install, self.url(manifest)))
        return exe

    def env(self, **extra):
        e = dict(os.environ)
        for k in list(e):
            if k.lower().endswith("_proxy"):
                del e[k]
        e["LOCALAPPDATA"] = self.local
        e.update(extra)
        return e

    def stop(self):
        if self.server:
            self.server.kill()
            self.server.wait()


def make_install(setup, name, files):
    """An install of `files` files that its state records, and the manifest that lists
    them: a routine check has nothing to do."""
    install = os.path.join(setup.work, name)
    entries, record = [], {}
    for i in range(files):
        rel = "mod/d%02d/f%05d.%s" % (i % 100, i, "dll" if i % 1000 == 0 else "bin")
        data = os.urandom(1024 + (i * 2654435761) % 3072)
        path = os.path.join(install, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        digest = hashlib.sha256(data).hexdigest()
        entries.append({"path": rel, "size": len(data), "sha256": digest})
        record[rel] = digest
    manifest = {"format": 1, "name": "Orvandel", "version": "1", "profile": "orvandel.me3",
                "components": [{"id": "core", "name": "Core", "version": "1", "files_url": "files/core/",
                                "files": entries}]}
    with open(os.path.join(setup.site, name + ".json"), "w") as f:
        json.dump(manifest, f)
    os.makedirs(os.path.join(install, ".orvandel"), exist_ok=True)
    state = {"release": "1", "profile": "orvandel.me3", "components": {"core": {"version": "1", "files": record}}}
    with open(os.path.join(install, ".orvandel", "state.json"), "w") as f:
        json.dump(state, f, indent=2)
    return install, setup.launcher("launcher-" + name, install, name + ".json")


def routine_update(setup, files, runs):
    install, exe = make_install(setup, "files%d" % files, files)
    walk = ["find", install, "-printf", "%s %p\\n"]
    # `find` writes to a pipe that this script drains, as the launcher's lines are.
    med = interleaved([("ours", [exe, "--update"], setup.env()), ("find", walk, None)], runs=runs)
    shutil.rmtree(install, ignore_errors=True)
    return med["ours"], med["find"]


def figure_update(setup):
    note("== routine --update with nothing to do, 10,000 trusted files, against the stat-only walk")
    ours, walk = routine_update(setup, 10000, RUNS)
    load = load_span()
    note("  ours %s, find -printf %s, ratio %.2f (goal <= 3); %s" % (ms(ours), ms(walk), ours / walk, load))
    record("--update, nothing to do, 10k files", ours, walk, "find -printf %s" % ms(walk), "<= 3x find", load)


def figure_scaling(setup):
    note("== the same at 1k / 10k / 50k files")
    seen = {}
    for n in (1000, 10000, 50000):
        ours, walk = routine_update(setup, n, RUNS)
        load = load_span()
        seen[n] = (ours, walk, load)
        note("  %6d files: ours %s (%.1f us per file), find %s (%.1f us per file); %s"
             % (n, ms(ours), ours / n * 1e6, ms(walk), walk / n * 1e6, load))
        record("--update, %dk files (per file)" % (n // 1000), ours / n * 1e6, walk / n * 1e6,
               "find %.1f us/file" % (walk / n * 1e6), "linear, <= 20 us per file", load)
    # What each further file costs, apart from what a run costs whatever the size (the
    # process, loading libcurl, fetching the manifest, the files-in-use scan).
    for a, b in ((1000, 10000), (10000, 50000)):
        ours = (seen[b][0] - seen[a][0]) / (b - a) * 1e6
        walk = (seen[b][1] - seen[a][1]) / (b - a) * 1e6
        load = "%s / %s" % (seen[a][2], seen[b][2])
        note("  each file from %dk to %dk: ours %.1f us, find %.1f us" % (a // 1000, b // 1000, ours, walk))
        record("--update, each file from %dk to %dk" % (a // 1000, b // 1000), ours, walk,
               "fixed cost %s" % ms(seen[a][0] - ours * a / 1e6), "<= 20 us per file", load)


def figure_components(setup):
    note("== many small components: --update of empty components, first run and routine run")
    seen = {}
    for n in (2000, 8000):
        name = "comps%d" % n
        install = os.path.join(setup.work, name)
        comps = [{"id": "c%05d" % i, "name": "Part %d" % i, "version": "1", "files_url": "files/",
                  "files": []} for i in range(n)]
        manifest = {"format": 1, "name": "Orvandel", "version": "1", "profile": "orvandel.me3",
                    "components": comps}
        with open(os.path.join(setup.site, name + ".json"), "w") as f:
            json.dump(manifest, f)
        exe = setup.launcher("launcher-" + name, install, name + ".json")
        state = os.path.join(install, ".orvandel", "state.json")
        firsts, routines = [], []
        for _ in range(RUNS):
            loads.append(load_now())
            if os.path.exists(state):
                os.remove(state)
            firsts.append(run([exe, "--update"], env=setup.env())[0])
            routines.append(run([exe, "--update"], env=setup.env())[0])
        first, routine = statistics.median(firsts), statistics.median(routines)
        load = load_span()
        seen[n] = (first, routine, load)
        note("  %5d components: first run %s (%.0f us each), routine run %s (%.0f us each); %s"
             % (n, ms(first), first / n * 1e6, ms(routine), routine / n * 1e6, load))
        record("--update, %d empty components, first (per component)" % n, first / n * 1e6, None, "", "linear",
               load)
        record("--update, %d empty components, routine (per component)" % n, routine / n * 1e6, None, "",
               "linear", load)
        shutil.rmtree(install, ignore_errors=True)
    # What each further component costs, apart from the fixed cost of a run.
    for i, kind in enumerate(("first", "routine")):
        each = (seen[8000][i] - seen[2000][i]) / 6000 * 1e6
        note("  each component from 2,000 to 8,000, %s run: %.1f us" % (kind, each))
        record("--update, each empty component from 2,000 to 8,000, %s" % kind, each, None,
               "fixed cost %s" % ms(seen[2000][i] - each * 2000 / 1e6), "linear",
               "%s / %s" % (seen[2000][2], seen[8000][2]))


def figure_saves(setup):
    note("== the save check on a 28 MB save: check_save_file, the whole --check-saves mode, and the tools")
    # A save laid out as the game's (twelve entries, checked side by side) is the goal;
    # the same bytes as one entry are a single MD5 stream, which no thread count shortens.
    shapes = [("laid out as the game's, 12 entries", [], "<= 1.2x MD5 floor"),
              ("one 28 MB entry", ["one-entry"], "(a single MD5 stream)")]
    for index, (shape, extra, goal) in enumerate(shapes):
        save_shape(setup, "saves%d" % index, shape, extra, goal, measure_peak=index == 0)


def save_shape(setup, name, shape, extra, goal, measure_peak):
    tool = os.path.join(BUILD, "bench", "save_check_bench")
    appdata = os.path.join(setup.work, name)
    folder = os.path.join(appdata, "Nightreign", "76561198000000123")
    save = os.path.join(folder, "NR0000.sl2")
    _, out = run([tool, "write", folder] + extra)
    key, iv, cipher = out.split()
    size = os.path.getsize(save)
    exe = setup.launcher("launcher-" + name, os.path.join(setup.work, name + "-install"), "none.json")
    env = setup.env(APPDATA=appdata)
    peer = "openssl enc -d -aes-128-cbc -nopad -K %s -iv %s -in '%s' | md5sum > /dev/null" % (key, iv, cipher)
    # A fresh process that does less than the check (it only hashes the file, undecrypted).
    hash_only = ["openssl", "dgst", "-md5", save]
    # The floors are the fastest of two measures, one before the runs and one after.
    md5_rate, aes_rate = openssl_rate("-evp", "md5"), openssl_rate("-evp", "aes-128-cbc", "-decrypt")
    checks, modes, peers, hashes = [], [], [], []
    run([exe, "--check-saves"], env=env)
    for _ in range(RUNS):
        loads.append(load_now())
        _, out = run([tool, "check", save, "5"])
        checks.append(statistics.median(float(x) for x in out.split()))
        modes.append(run([exe, "--check-saves"], env=env)[0])
        peers.append(shell(peer)[0])
        hashes.append(run(hash_only)[0])
    loads.append(load_now())
    md5_rate = max(md5_rate, openssl_rate("-evp", "md5"))
    aes_rate = max(aes_rate, openssl_rate("-evp", "aes-128-cbc", "-decrypt"))
    md5_floor, aes_floor = size / md5_rate, size / aes_rate
    check, mode, tools = statistics.median(checks), statistics.median(modes), statistics.median(peers)
    hashed = statistics.median(hashes)
    load = load_span()
    note("  %s: MD5 floor %s (AES-128-CBC decryption %s); openssl enc -d | md5sum %s; openssl dgst -md5 %s; %s"
         % (shape, ms(md5_floor), ms(aes_floor), ms(tools), ms(hashed), load))
    note("  --check-saves (the whole process) %s: %.2f of the MD5 floor (goal %s), %.2f of the tools, "
         "%.2f of openssl dgst -md5 alone" % (ms(mode), mode / md5_floor, goal, mode / tools, mode / hashed))
    note("  check_save_file %s: %.2f of the MD5 floor" % (ms(check), check / md5_floor))
    floors = "MD5 %s, AES %s, tools %s" % (ms(md5_floor), ms(aes_floor), ms(tools))
    record("--check-saves, 28 MB save %s (whole process)" % shape, mode, md5_floor, floors, goal, load)
    record("--check-saves, 28 MB save %s, against openssl dgst -md5 of it" % shape, mode, hashed,
           "a fresh process that only hashes", "", load)
    record("check_save_file, 28 MB save %s" % shape, check, md5_floor, floors, "(launch-path check)", load)
    if not measure_peak:
        return
    # Peak memory of the whole mode, against the same launcher doing next to nothing.
    base = min(peak_kib([exe, "--tool", "x"], env) for _ in range(3))
    peak = min(peak_kib([exe, "--check-saves"], env) for _ in range(3))
    note("  --check-saves peak memory %.1f MB; the launcher alone %.1f MB; the save %.1f MB"
         % (peak / 1024, base / 1024, size / 1048576))
    note("  above the launcher alone: %.1f MB (goal: a few MB, the save is read a piece at a time)"
         % ((peak - base) / 1024))
    results.append(("--check-saves peak memory (MB above the launcher alone)", (peak - base) / 1024, size / 1048576,
                    (peak - base) * 1024 / size, "save %.1f MB" % (size / 1048576), "a few MB", load_span()))


def release_archive(path, entries, total):
    """A ZIP of `entries` files that add up to about `total` bytes, sizes spread around
    the mean, deflated at zlib's default level as release tools write them; gives the
    manifest's list of its files. Each file is a third noise (art that is compressed
    already) and two thirds bytes of a skewed alphabet (code and data, about 2:1)."""
    import zipfile
    skew = bytes((i * i) % 61 for i in range(256))  # 61 symbols, some far more frequent
    files = []
    mean = total // entries
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(entries):
            size = mean // 5 + (i * 2654435761) % (mean * 8 // 5)
            noise = os.urandom(size // 3)
            data = noise + os.urandom(size - len(noise)).translate(skew)
            rel = "mod/d%02d/f%05d.%s" % (i % 50, i, "dll" if i % 500 == 0 else "bin")
            z.writestr(rel, data)
            files.append({"path": rel, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
    return files


def figure_install(setup):
    entries = int(os.environ.get("INSTALL_ENTRIES", "5000"))
    total = int(os.environ.get("INSTALL_MB", "518")) * 1000 * 1000
    note("== fresh install from one ZIP archive (%d entries, %d MB) against curl && bsdtar && openssl dgst"
         % (entries, total // 1000000))
    if not shutil.which("bsdtar"):
        note("  skipped: bsdtar is missing (Debian's libarchive-tools)")
        return
    archive = os.path.join(setup.site, "archives", "core-0.zip")
    os.makedirs(os.path.dirname(archive))
    files = release_archive(archive, entries, total)
    with open(archive, "rb") as f:
        digest = hashlib.file_digest(f, "sha256").hexdigest()
    manifest = {"format": 1, "name": "Orvandel", "version": "1", "profile": "orvandel.me3",
                "components": [{"id": "core", "name": "Core", "version": "1",
                                "archives": [{"url": "archives/core-0.zip", "size": os.path.getsize(archive),
                                              "sha256": digest}],
                                "files": files}]}
    with open(os.path.join(setup.site, "zip-install.json"), "w") as f:
        json.dump(manifest, f)
    install = os.path.join(setup.work, "zip-install")
    exe = setup.launcher("launcher-zip-install", install, "zip-install.json")
    plain = os.path.join(setup.work, "zip-plain")
    # The peer downloads and unpacks, then hashes the archive alone (as the launcher checks
    # it before unpacking) or the archive and every file it unpacked (as the launcher
    # checks each entry too). The goal is held against the cheaper of the two.
    fetch = "cd '%s' && curl -s -o a.zip '%s' && bsdtar -xf a.zip -C out && " % (plain, setup.url("archives/core-0.zip"))
    peer = fetch + "openssl dgst -sha256 a.zip > /dev/null"
    peer_all = fetch + "find a.zip out -type f -print0 | xargs -0 openssl dgst -sha256 > /dev/null"

    def fresh(folder, sub=None):
        def clear():
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(os.path.join(folder, sub) if sub else folder)
        return clear

    med = interleaved([("ours", [exe, "--update"], setup.env(), fresh(install)),
                       ("peer", ["bash", "-c", peer], None, fresh(plain, "out")),
                       ("peer-all", ["bash", "-c", peer_all], None, fresh(plain, "out"))])
    load = load_span()
    placed = sum(len(fs) for _, _, fs in os.walk(install))
    note("  --update %.2f s (%d files placed); curl && bsdtar && openssl dgst of the archive %.2f s, ratio %.2f "
         "(goal <= 1.1); of the archive and the files %.2f s, ratio %.2f; %s"
         % (med["ours"], placed, med["peer"], med["ours"] / med["peer"], med["peer-all"],
            med["ours"] / med["peer-all"], load))
    record("fresh install, one ZIP, %d entries %d MB" % (entries, total // 1000000), med["ours"], med["peer"],
           "curl && bsdtar && openssl dgst a.zip; with the files %.2f s (ratio %.2f)"
           % (med["peer-all"], med["ours"] / med["peer-all"]), "<= 1.1x", load)
    shutil.rmtree(install, ignore_errors=True)
    shutil.rmtree(plain, ignore_errors=True)
    os.remove(archive)


def loaded_libraries(cmd, env):
    env = dict(env)
    env["LD_DEBUG"] = "libs"
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    libs = sorted(set(re.findall(r"calling init: (\S+)", p.stderr)))
    return libs


def elf_kind(path):
    """PIE or position-dependent, from the ELF header's type (3 is a shared object, 2 a
    fixed executable)."""
    with open(path, "rb") as f:
        head = f.read(18)
    return {2: "position-dependent", 3: "PIE"}.get(int.from_bytes(head[16:18], "little"), "?")


def figure_startup(setup):
    note("== start-up of a command-line mode (--tool x) against a trivial C program")
    trivial = os.path.join(setup.work, "trivial")
    with open(trivial + ".c", "w") as f:
        f.write("int main(void) { return 0; }\n")
    subprocess.run(["cc", "-O2", "-o", trivial, trivial + ".c"], check=True)
    exe = setup.launcher("launcher-startup", os.path.join(setup.work, "startup-install"), "none.json")
    env = setup.env()
    runs = max(41, RUNS * 8)
    times = {"ours": [], "trivial": []}
    for _ in range(runs):
        loads.append(load_now())
        for label, cmd in (("ours", [exe, "--tool", "x"]), ("trivial", [trivial])):
            t = time.perf_counter()
            subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            times[label].append(time.perf_counter() - t)
    ours, base = statistics.median(times["ours"]), statistics.median(times["trivial"])
    load = load_span()
    libs = loaded_libraries([exe, "--tool", "x"], env)
    gui = [l for l in libs if re.search(r"glfw|libX|xcb|libGL|wayland|libOpenGL", l)]
    kind = elf_kind(exe)
    note("  ours %s (%s), trivial C program %s, ratio %.2f (goal <= 12 ms); %s"
         % (ms(ours), kind, ms(base), ours / base, load))
    note("  %d shared libraries loaded: %s" % (len(libs), " ".join(os.path.basename(l) for l in libs)))
    note("  GUI libraries among them: %s" % (" ".join(gui) if gui else "none"))
    record("start-up, --tool x", ours, base, "%s; trivial C %s; %d libraries, GUI: %s"
           % (kind, ms(base), len(libs), "yes" if gui else "none"), "<= 12 ms, no GUI library", load)


def figure_download(setup):
    size_mib = int(os.environ.get("DOWNLOAD_MIB", "1024"))
    note("== download of %d MiB from loopback, hashed on the way, against curl -o alone and curl -o && "
         "openssl dgst" % size_mib)
    tool = os.path.join(BUILD, "bench", "download_bench")
    big = os.path.join(setup.site, "big.bin")
    digest = hashlib.sha256()
    with open(big, "wb") as f:
        for _ in range(size_mib):
            block = os.urandom(1 << 20)
            digest.update(block)
            f.write(block)
    digest = digest.hexdigest()
    url = setup.url("big.bin")
    volumes = [(volume_type(setup.work), setup.work)]
    if os.path.isdir("/dev/shm"):
        volumes.append((volume_type("/dev/shm"), tempfile.mkdtemp(prefix="orvandel-speed-", dir="/dev/shm")))
    try:
        for kind, where in volumes:
            dest = os.path.join(where, "dl")
            os.makedirs(dest, exist_ok=True)
            out = {name: os.path.join(dest, name + ".bin") for name in ("ours", "curl", "curl-dgst")}

            def clean():
                """Every run starts with none of the files and nothing left to write back
                on the volume, so that no run pays for another's writes."""
                for path in out.values():
                    if os.path.exists(path):
                        os.remove(path)
                os.sync()

            med = interleaved([
                ("ours", [tool, "download", url, out["ours"], digest], None, clean),
                ("curl", ["curl", "-s", "-o", out["curl"], url], None, clean),
                ("curl-dgst", ["bash", "-c", "curl -s -o '%s' '%s' && openssl dgst -sha256 '%s' > /dev/null"
                               % (out["curl-dgst"], url, out["curl-dgst"])], None, clean),
            ])
            load = load_span()
            clean()
            ours, curl, both = med["ours"], med["curl"], med["curl-dgst"]
            note("  on %s: download_file %.2f s (%.0f MiB/s), curl -o %.2f s, curl -o && openssl dgst %.2f s; "
                 "ratio %.2f to curl -o (goal <= 1.1), %.2f to curl -o && openssl dgst; %s"
                 % (kind, ours, size_mib / ours, curl, both, ours / curl, ours / both, load))
            record("download %d MiB to %s" % (size_mib, kind), ours, curl,
                   "curl -o && openssl dgst %.2f s (ratio %.2f)" % (both, ours / both), "<= 1.1x curl -o", load)
    finally:
        for kind, where in volumes[1:]:
            shutil.rmtree(where, ignore_errors=True)

    med = interleaved([("ours", [tool, "hash", big], None), ("openssl", ["openssl", "dgst", "-sha256", big], None)])
    load = load_span()
    floor = size_mib * 1048576 / openssl_rate("-evp", "sha256")
    note("  sha256_file %.2f s, openssl dgst -sha256 %.2f s, ratio %.2f; SHA-256 floor (openssl speed) %.2f s; %s"
         % (med["ours"], med["openssl"], med["ours"] / med["openssl"], floor, load))
    record("sha256_file %d MiB" % size_mib, med["ours"], med["openssl"], "openssl speed %.2f s" % floor,
           "(no goal; peer openssl dgst)", load)
    os.remove(big)


def volume_type(path):
    """The file system type of the volume that holds `path`."""
    p = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", path], capture_output=True, text=True)
    return (p.stdout.split() or ["?"])[0]


def main():
    wanted = [a for a in sys.argv[1:] if a in FIGURES] or FIGURES
    for tool in ("orvandel", "bench/download_bench", "bench/save_check_bench"):
        if not os.path.exists(os.path.join(BUILD, tool)):
            sys.exit("missing %s: build it first (see the header of this script)" % os.path.join(BUILD, tool))
    work = tempfile.mkdtemp(prefix="orvandel-speed-")
    setup = Setup(work)
    try:
        setup.start_server()
        with open(os.path.join(setup.site, "none.json"), "w") as f:
            json.dump({"format": 1, "name": "Orvandel", "version": "1", "profile": "p.me3", "components": []}, f)
        for name in wanted:
            globals()["figure_" + name](setup)
    finally:
        setup.stop()
        shutil.rmtree(work, ignore_errors=True)
    note("\n%-58s %12s %12s %8s  %-17s %s | goal" % ("figure", "ours", "peer", "ratio", "load (1 min)",
                                                      "floor / notes"))
    for figure, ours, peer, ratio, floor, goal, load in results:
        p = "%12.4g" % peer if peer else "%12s" % "-"
        r = "%8.2f" % ratio if peer else "%8s" % "-"
        note("%-58s %12.4g %s %s  %-17s %s | %s" % (figure, ours, p, r, load, floor, goal))


if __name__ == "__main__":
    main()
