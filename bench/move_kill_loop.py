#!/usr/bin/env python3
"""Kills `orvandel --move-install TARGET --copy` at random moments, many times, and
counts what each kill left: the settings file naming the old folder with the old install
complete, naming the new folder with the new install complete, or anything else (broken).
A longer run of the loop the test suite keeps short. It measures and prints; it asserts
nothing.   bench/move_kill_loop.py [RUNS] [FILES]"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
runs = int(sys.argv[1]) if len(sys.argv) > 1 else 100
files = int(sys.argv[2]) if len(sys.argv) > 2 else 300
launcher_src = os.path.join(here, "build", "linux", "orvandel")
if not os.path.exists(launcher_src):
    subprocess.run(["cmake", "--build", os.path.join(here, "build", "linux"), "--target", "orvandel"], check=True)


def digest_tree(root):
    out = {}
    for sub in ("mod", "natives", "save-backups"):
        base = os.path.join(root, sub)
        for d, _, names in os.walk(base):
            for n in names:
                p = os.path.join(d, n)
                with open(p, "rb") as f:
                    out[os.path.relpath(p, root)] = hashlib.sha256(f.read()).hexdigest()
    return out


def make_world(root):
    launcher = os.path.join(root, "launcher")
    install = os.path.join(root, "local", "Programs", "Orvandel")
    os.makedirs(launcher)
    os.makedirs(os.path.join(install, ".orvandel"))
    try:
        os.link(launcher_src, os.path.join(launcher, "orvandel"))
    except OSError:
        shutil.copy(launcher_src, os.path.join(launcher, "orvandel"))
    with open(os.path.join(install, ".orvandel", "state.json"), "w") as f:
        f.write('{"components":{"core":{"version":"1","files":{"mod/a":"00"}}}}')
    rnd = random.Random(7)
    for i in range(files):
        d = os.path.join(install, "mod" if i % 3 else "natives", f"d{i % 20}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{i}.bin"), "wb") as f:
            f.write(rnd.randbytes(rnd.randint(1, 200_000)))
    os.makedirs(os.path.join(install, "save-backups"))
    with open(os.path.join(install, "save-backups", "b.sl2"), "wb") as f:
        f.write(b"backup")
    return launcher, install


def configured(launcher, default):
    path = os.path.join(launcher, "orvandel-launcher.toml")
    if not os.path.exists(path):
        return default
    for line in open(path, encoding="utf-8"):
        if line.startswith("install_dir"):
            return line.split("=", 1)[1].strip().strip('"').encode().decode("unicode_escape")
    return default


counts = {"old kept": 0, "new taken": 0, "broken": 0}
with tempfile.TemporaryDirectory(prefix="orvandel-kill-") as tmp:
    launcher, install = make_world(os.path.join(tmp, "probe"))
    original = digest_tree(install)
    env = dict(os.environ, LOCALAPPDATA=os.path.join(tmp, "probe", "local"))
    t0 = time.monotonic()
    subprocess.run([os.path.join(launcher, "orvandel"), "--move-install", os.path.join(tmp, "probe", "t"), "--copy"],
                   env=env, stdout=subprocess.DEVNULL, check=True)
    full = time.monotonic() - t0
    print(f"one whole copy-move of {files} files: {full:.3f}s")
    rnd = random.Random(2026)
    for n in range(runs):
        root = os.path.join(tmp, f"run{n}")
        launcher, install = make_world(root)
        target = os.path.join(root, "target")
        env = dict(os.environ, LOCALAPPDATA=os.path.join(root, "local"))
        p = subprocess.Popen([os.path.join(launcher, "orvandel"), "--move-install", target, "--copy"], env=env,
                             stdout=subprocess.DEVNULL)
        time.sleep(rnd.random() * full)
        p.kill()
        p.wait()
        now = configured(launcher, install)
        if now == install and digest_tree(install) == original:
            counts["old kept"] += 1
        elif now == target and digest_tree(target) == original:
            counts["new taken"] += 1
        else:
            counts["broken"] += 1
            print(f"run {n}: settings name {now}; neither install is complete")
        shutil.rmtree(root, ignore_errors=True)
print(", ".join(f"{k}: {v}" for k, v in counts.items()), f"(of {runs} kills)")
