#!/usr/bin/env python3
"""Kills `orvandel --move-install TARGET` (rename mode), `--move-install TARGET --copy` and
`--uninstall` at random moments, many times, runs the same command again after each kill,
and counts what that left: the whole install in the one folder the settings name with
nothing in staging and the player's choices kept (for an uninstall: the mod's files gone
and the choices kept), or anything else (broken). A longer run of the loop the test suite
keeps short. It measures and prints; it asserts nothing.
  bench/move_kill_loop.py [RUNS PER MODE] [FILES]"""
import hashlib
import json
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

TOP = 60  # top-level files recorded in the state, so that kills fall between renames too


def digest_tree(root):
    out = {}
    if not os.path.isdir(root):
        return out
    for sub in ("mod", "natives", "save-backups"):
        base = os.path.join(root, sub)
        for d, _, names in os.walk(base):
            for n in names:
                p = os.path.join(d, n)
                with open(p, "rb") as f:
                    out[os.path.relpath(p, root)] = hashlib.sha256(f.read()).hexdigest()
    for i in range(TOP):
        p = os.path.join(root, f"top{i}.bin")
        if os.path.exists(p):
            with open(p, "rb") as f:
                out[f"top{i}.bin"] = hashlib.sha256(f.read()).hexdigest()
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
    recorded = {"mod/a": "00"}
    for i in range(TOP):
        recorded[f"top{i}.bin"] = "00"
        with open(os.path.join(install, f"top{i}.bin"), "w") as f:
            f.write(f"top {i}")
    state = {"components": {"core": {"version": "1", "files": recorded}}, "crash_upload": True,
             "move_prompted": True, "seeds_off": [3]}
    with open(os.path.join(install, ".orvandel", "state.json"), "w") as f:
        json.dump(state, f)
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


def choices_kept(install):
    try:
        with open(os.path.join(install, ".orvandel", "state.json"), encoding="utf-8") as f:
            s = json.load(f)
    except (OSError, ValueError):
        return False
    return s.get("crash_upload") is True and s.get("move_prompted") is True and s.get("seeds_off") == [3]


def settled(mode, launcher, install, target, original):
    now = configured(launcher, install)
    if mode == "uninstall":
        left = {k for k in digest_tree(install) if not k.startswith("save-backups")}
        return now == install and not left and choices_kept(install)
    return (now == target and digest_tree(target) == original and
            not digest_tree(install) and
            not os.path.exists(os.path.join(target, ".orvandel-moving")) and
            not os.path.exists(os.path.join(launcher, "orvandel-launcher.move")) and choices_kept(target))


modes = {"rename": ["--move-install", "T"], "copy": ["--move-install", "T", "--copy"], "uninstall": ["--uninstall"]}
with tempfile.TemporaryDirectory(prefix="orvandel-kill-") as tmp:
    load = os.getloadavg()[0]
    for mode, template in modes.items():
        counts = {"settled": 0, "broken": 0}
        probe = os.path.join(tmp, f"probe-{mode}")
        launcher, install = make_world(probe)
        original = digest_tree(install)
        target = os.path.join(probe, "t")
        args = [target if a == "T" else a for a in template]
        env = dict(os.environ, LOCALAPPDATA=os.path.join(probe, "local"))
        t0 = time.monotonic()
        subprocess.run([os.path.join(launcher, "orvandel")] + args, env=env, stdout=subprocess.DEVNULL, check=True)
        full = time.monotonic() - t0
        print(f"{mode}: one whole run over {files} files: {full:.3f}s")
        rnd = random.Random(2026)
        for n in range(runs):
            root = os.path.join(tmp, f"{mode}{n}")
            launcher, install = make_world(root)
            target = os.path.join(root, "t")
            args = [target if a == "T" else a for a in template]
            env = dict(os.environ, LOCALAPPDATA=os.path.join(root, "local"))
            exe = [os.path.join(launcher, "orvandel")] + args
            p = subprocess.Popen(exe, env=env, stdout=subprocess.DEVNULL)
            time.sleep(rnd.random() * full)
            p.kill()
            p.wait()
            again = subprocess.run(exe, env=env, capture_output=True, text=True)
            if settled(mode, launcher, install, target, original):
                counts["settled"] += 1
            else:
                counts["broken"] += 1
                print(f"  {mode} run {n}: not settled after the second run ({again.stdout.strip()})")
            shutil.rmtree(root, ignore_errors=True)
        print(f"{mode}: " + ", ".join(f"{k}: {v}" for k, v in counts.items()) + f" (of {runs} kills)")
    print(f"load average at the start: {load:.2f}")
