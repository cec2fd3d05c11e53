#!/usr/bin/env python3
"""Opens the launcher's window once per demo state under a private Xvfb, keeps each
screenshot in the build folder and checks a few pixels that must hold.

Usage: check_screenshots.py BUILD_DIR [--wine]
Skips (exit 0, with a message) only when no X server can be started.
"""
import os
import select
import shutil
import struct
import subprocess
import sys
import time
import zlib

STATES = ["install", "checking", "checked", "ready", "locked", "downloading", "launcher-update"]
WIDTH, HEIGHT = 1040, 620

ROSE = (0xE8, 0x70, 0x7A)
DISABLED_FILL = (0x14, 0x10, 0x16)


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise ValueError("unexpected PNG format")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line

    def pixel(x, y):
        r = rows[y]
        return tuple(r[x * bpp:x * bpp + 3])

    return w, h, pixel


def close(c, ref, tol):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def start_xvfb():
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, "Xvfb is not installed"
    r, w = os.pipe()
    proc = subprocess.Popen([xvfb, "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    ready, _, _ = select.select([r], [], [], 20)
    num = os.read(r, 64).decode().strip() if ready else ""
    os.close(r)
    if not num:
        proc.kill()
        return None, "Xvfb did not start"
    return (proc, ":" + num), None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    wine = "--wine" in sys.argv[2:]
    exe = os.path.join(build, "orvandel.exe" if wine else "orvandel")
    if not os.path.exists(exe):
        print(f"screenshots: {exe} is missing")
        return 1
    out_dir = os.path.join(build, "screenshots")
    os.makedirs(out_dir, exist_ok=True)

    started, why = start_xvfb()
    if not started:
        print(f"screenshots: SKIPPED, no X server could be started ({why})")
        return 0
    xproc, display = started
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    if wine:
        # A prefix of its own, with a Wine session that knows this display (a session that
        # started without one cannot open windows), kept running for all the pictures.
        env.update(WINEPREFIX=os.path.join(build, "wineprefix-screens"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        os.makedirs(env["WINEPREFIX"], exist_ok=True)
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for cmd in (["wineserver", "-p"], ["/usr/lib/wine/wine64", "wineboot"]):
            subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True, timeout=300)
    failures = []
    try:
        for state in STATES:
            target = os.path.join(out_dir, f"{state}.png")
            if os.path.exists(target):
                os.remove(target)
            if wine:
                cmd = ["/usr/lib/wine/wine64", exe, "--demo", state, "--screenshot", "Z:" + target]
            else:
                cmd = [exe, "--demo", state, "--screenshot", target]
            t0 = time.time()
            try:
                res = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     timeout=180 if wine else 60)
            except subprocess.TimeoutExpired:
                failures.append(f"{state}: the window did not close in time")
                continue
            if res.returncode != 0 or not os.path.exists(target):
                failures.append(f"{state}: exit {res.returncode}, no picture; {res.stderr.decode(errors='replace')[-300:]}")
                continue
            w, h, px = read_png(target)
            if (w, h) != (WIDTH, HEIGHT):
                failures.append(f"{state}: picture is {w} x {h}")
                continue
            # HOME is selected: its underline at y = 38 from x = 644 is ROSE.
            if not any(close(px(x, y), ROSE, 70) for x in (650, 660) for y in (37, 38, 39)):
                failures.append(f"{state}: tab underline is {px(650, 38)}, not rose")
            # The big button spans 644..1016 x 546..602; a point clear of its caption.
            fill = px(656, 560)
            if state == "downloading":
                if not close(fill, DISABLED_FILL, 6):
                    failures.append(f"{state}: disabled button fill is {fill}")
            elif state in ("ready", "checked", "install"):
                r, g, b = fill
                if not (r > 150 and g < 120 and b < 110):
                    failures.append(f"{state}: enabled button fill is {fill}")
            print(f"screenshots: {state} ok ({time.time() - t0:.1f} s)")
    finally:
        if wine:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xproc.kill()
        xproc.wait()
    for f in failures:
        print("screenshots: FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
