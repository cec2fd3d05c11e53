#!/usr/bin/env python3
"""Opens the launcher's window once per screen (every demo state, every preview dialog, the
TOOLS and SETTINGS pages in demo mode and on a real fixture install) under private Xvfb
servers, keeps each screenshot in the build folder and checks a few pixels that must hold.

Usage: check_screenshots.py BUILD_DIR [--wine] [--jobs N] [--only NAME,NAME]
Skips (exit 0, with a message) only when no X server can be started.
"""
import json
import os
import queue
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

WIDTH, HEIGHT = 1040, 620

ROSE = (0xE8, 0x70, 0x7A)
BAD_RED = (0xE8, 0x54, 0x54)
GOOD_GREEN = (0x78, 0xCD, 0x8C)
WINDOW_FILL = (0x0F, 0x08, 0x0F)
DEEP_FILL = (0x0A, 0x07, 0x0D)
DIALOG_STROKE = (60, 60, 60)
DISABLED_FILL = (0x14, 0x10, 0x16)
# The veil darkens everything under a dialog: rgba(0,0,0,100) over it keeps 155/255.
VEIL = 155 / 255
# A control's fill, CONTROL_FILL rgba(44,22,32,160), over a dialog's WINDOW_FILL.
DIALOG_BUTTON = tuple(round(c + w * (1 - 160 / 255)) for c, w in zip((44, 22, 32), WINDOW_FILL))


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


def scaled(c, s):
    return tuple(round(v * s) for v in c)


# ---------------------------------------------------------------- pixel checks
# Each takes the picture's pixel function and gives an error text or None.

TAB_STARTS = {"home": 644, "news": 700, "tools": 765, "settings": 835}


def tab_underline(tab="home", veils=0):
    """The selected tab's ROSE underline at y = 38, darkened by each open dialog's veil: one
    row in its colour and nothing around it brighter (the edges fade, they add no light)."""
    want = scaled(ROSE, VEIL ** veils)

    def check(px):
        # Where the tab starts depends on the widths of the labels before it.
        near = TAB_STARTS[tab]
        x0 = next((x for x in range(near - 40, near + 40) if close(px(x, 38), want, 4)), None)
        if x0 is None:
            return f"no {tab} underline in {want} near ({near}, 38): {px(near + 6, 38)}"
        row = [px(x, 38) for x in range(x0, x0 + 28)]
        if not all(close(c, want, 4) for c in row):
            return f"{tab} underline at ({x0}..{x0 + 28}, 38) is {row[0]}..{row[-1]}, not {want}"
        for y in range(35, 42):
            for x in range(x0 - 2, x0 + 32):
                c = px(x, y)
                if any(v > w + 2 for v, w in zip(c, want)):
                    return f"{tab} underline at ({x}, {y}) is {c}, brighter than {want}"
        return None
    return check


def dialog(content_width):
    """A dialog of the given content width, centred: its 1-point grey stroke on the left,
    WINDOW_FILL inside, and at least one button in the theme's control fill."""
    x0 = 520 - (content_width + 16) // 2

    def check(px):
        left = dialog_left(content_width, px)
        if left is None:
            return f"no dialog edge near x = {x0} (row 310: {[px(x, 310) for x in range(x0 - 3, x0 + 4)]})"
        inside = px(left + 4, 310)
        if not close(inside, WINDOW_FILL, 4):
            return f"dialog fill at ({left + 4}, 310) is {inside}"
        run, best = 0, 0
        for y in range(40, 600):
            run = run + 1 if close(px(left + 10, y), DIALOG_BUTTON, 7) else 0
            best = max(best, run)
        if best < 12:
            return f"no button fill {DIALOG_BUTTON} down x = {left + 10} (longest run {best})"
        return None
    return check


def dialog_left(content_width, px):
    """The x of a centred dialog's left stroke on row 310, or None."""
    x0 = 520 - (content_width + 16) // 2
    edge = [x for x in range(x0 - 3, x0 + 4) if close(px(x, 310), DIALOG_STROKE, 14)]
    return edge[0] if edge else None


def luminance(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def shadow_below(content_width):
    """The dialog's shadow: just below its bottom edge the veiled backdrop is darker than a
    little further down, where the shadow has faded out. Measured between the hero art and the
    page column (x 540..640), where the backdrop is smooth."""
    def check(px):
        left = dialog_left(content_width, px)
        if left is None:
            return "no dialog edge on row 310"
        # The left stroke ends where the bottom corner rounds off; the bottom stroke is just below.
        corner = next((y for y in range(311, 600) if not close(px(left, y), DIALOG_STROKE, 14)), 600)
        bottom = next((y for y in range(corner - 2, corner + 12) if close(px(left + 40, y), DIALOG_STROKE, 14)), None)
        if bottom is None:
            return f"no bottom edge of the dialog down x = {left + 40}"
        if bottom + 36 >= 528:
            return f"the dialog reaches y = {bottom}: no room below it to see its shadow"
        near = median(luminance(px(x, y)) for x in range(540, 640) for y in range(bottom + 4, bottom + 9))
        far = median(luminance(px(x, y)) for x in range(540, 640) for y in range(bottom + 32, bottom + 37))
        if not near < 0.8 * far:
            return f"below the dialog's bottom edge (y = {bottom}) the backdrop reads {near:.1f}, " \
                   f"further down {far:.1f}: no shadow"
        return None
    return check


def deep_field(content_width):
    """A text field filled with DEEP_FILL (not the dialog's WINDOW_FILL nor a control's fill)
    inside the dialog, right of where its text ends."""
    def check(px):
        left = dialog_left(content_width, px)
        if left is None:
            return "no dialog edge on row 310"
        x = left + 400
        run, best = 0, 0
        for y in range(40, 600):
            c = px(x, y)
            run = run + 1 if close(c, DEEP_FILL, 2) and not close(c, WINDOW_FILL, 2) else 0
            best = max(best, run)
        if best < 30:
            return f"no DEEP_FILL {DEEP_FILL} field down x = {x} (longest run {best})"
        return None
    return check


def primary_button(enabled):
    """The big button, clear of its caption."""
    def check(px):
        fill = px(656, 560)
        if enabled:
            r, g, b = fill
            if not (r > 150 and g < 120 and b < 110):
                return f"enabled button fill is {fill}"
        elif not close(fill, DISABLED_FILL, 6):
            return f"disabled button fill is {fill}"
        return None
    return check


def tools_row(index, enabled):
    """A TOOLS row's title in ROSE: full strength when enabled, 40 % when not."""
    def check(px):
        top = 60 + index * 58
        reds = [px(x, y)[0] for x in range(704, 790) for y in range(top + 12, top + 26)]
        peak = max(reds)
        if enabled and peak < 180:
            return f"row {index} title peaks at red {peak}: not drawn at full strength"
        if not enabled and not (60 < peak < 140):
            return f"row {index} title peaks at red {peak}: not drawn at 40 %"
        return None
    return check


def coloured_text(x0, y0, x1, y1, colours, name):
    """Some text in one of the colours inside the rectangle."""
    def check(px):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if any(close(px(x, y), c, 24) for c in colours):
                    return None
        return f"no {name} text in ({x0}, {y0})-({x1}, {y1})"
    return check


def red_text(x0, y0, x1, y1):
    """Some text in BAD_RED inside the rectangle."""
    return coloured_text(x0, y0, x1, y1, [BAD_RED], "BAD_RED")


def no_red_text(x0, y0, x1, y1):
    """No BAD_RED inside the rectangle (a red caption drawn disabled)."""
    def check(px):
        return None if red_text(x0, y0, x1, y1)(px) else f"BAD_RED text in ({x0}, {y0})-({x1}, {y1})"
    return check


def bright(x0, y0, x1, y1, floor=190):
    """Some near-white pixel inside the rectangle (a check box's tick)."""
    def check(px):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if min(px(x, y)) >= floor:
                    return None
        return f"nothing bright in ({x0}, {y0})-({x1}, {y1})"
    return check


def card_outline(y):
    """A page card's left edge: its 1-px CONTROL_STROKE outline on the one column x = 644."""
    def check(px):
        c, beside, inner = px(644, y), px(645, y), px(650, y)
        if c == inner:
            return f"no card edge at (644, {y}): {c}"
        if not close(beside, inner, 3):
            return f"the card's outline spreads over x = 644 and 645 at y = {y}: {c}, {beside} (inside {inner})"
        return None
    return check


def band_top_line():
    """The action band's top edge: one crisp row of CONTROL_STROKE at y = 528 over the band's
    fill, and the row below it the band's fill alone (no half-strength line smeared over two
    rows). Measured between the hero art and the page column, where the backdrop is smooth."""
    def check(px):
        for x in (560, 600, 640):
            band = px(x, 531)
            want = tuple(round(s + b * (1 - 95 / 255)) for s, b in zip((76, 34, 50), band))
            line, below = px(x, 528), px(x, 529)
            if not close(line, want, 6):
                return f"band's top line at ({x}, 528) is {line}, not {want}"
            if not close(below, band, 3):
                return f"under the band's top line, ({x}, 529) is {below}, not the band's {band}"
        return None
    return check


TEXT = (0xE2, 0xDC, 0xE0)
TEXT_MUTED = (0x8C, 0x88, 0x98)
# Where the status strip's SERVER value is written (after its dot), on HOME.
SERVER_VALUE = (752, 76, 860, 93)


def server_value(colour, name):
    """The SERVER row's value text in its status colour (as its dot), none of it in TEXT."""
    x0, y0, x1, y1 = SERVER_VALUE

    def check(px):
        found = False
        for y in range(y0, y1):
            for x in range(x0, x1):
                c = px(x, y)
                if close(c, TEXT, 30):
                    return f"SERVER value drawn in TEXT at ({x}, {y}): {c}"
                found = found or close(c, colour, 16)
        return None if found else f"no {name} SERVER value in {SERVER_VALUE}"
    return check


def news_gaps(height=None):
    """NEWS: the first card's top edge 12 px below the page's top (y = 60) and the next card's
    top edge 10 px below the first card's bottom edge (no item spacing added to the gaps); with
    `height`, the first card's bottom outline that many pixels below its top one. Read down x = 990,
    inside the cards' right margins, where the card outlines are the only bright rows."""
    def check(px):
        edges = [y for y in range(49, 300) if px(990, y)[0] > 60]
        if len(edges) < 3:
            return f"no card edges down x = 990: {edges}"
        top, bottom, second = edges[:3]
        if top != 60:
            return f"the first card's top edge is at y = {top}, not 60"
        if second - (bottom + 1) != 10:
            return f"the cards are {second - (bottom + 1)} px apart (y {bottom} to {second}), not 10"
        if height is not None and bottom - top != height:
            return f"the first card is {bottom - top} px tall (y {top} to {bottom}), not {height}"
        return None
    return check


def card_right_edge(y):
    """A page card reaching the page column's right edge: its outline on x = 1015 at y, and none
    15 px further in, where a scroll bar of the page would have moved it."""
    def check(px):
        c, inner = px(1015, y), px(1008, y)
        if close(c, inner, 2):
            return f"no card edge at (1015, {y}): {c} (inside {inner})"
        if not close(px(1000, y), px(995, y), 2) or not close(px(1005, y), inner, 2):
            return f"a card edge or scroll bar near (1000, {y}): {px(1000, y)}"
        return None
    return check


# ---------------------------------------------------------------- the screens

DEMO_STATES = ["install", "checking", "checked", "ready", "locked", "downloading", "launcher-update"]


def demo_checks(state):
    checks = [tab_underline("home", veils=1 if state == "locked" else 0)]
    if state != "locked":
        checks.append(band_top_line())
    if state == "checking":
        # Demo mode asks no server: the SERVER row waits, in grey.
        checks.append(server_value(TEXT_MUTED, "TEXT_MUTED"))
    if state == "downloading":
        checks.append(primary_button(False))
    elif state in ("ready", "checked", "install"):
        checks.append(primary_button(True))
    if state == "locked":
        checks += [dialog(480), shadow_below(480)]
    return checks


def screens():
    out = []
    for state in DEMO_STATES:
        out.append((state, ["--demo", state], None, demo_checks(state)))
    veiled = tab_underline("home", veils=1)

    def framed(width):
        return [veiled, dialog(width), shadow_below(width)]
    for word in ("missing", "update", "failed", "old"):
        out.append((f"me3-{word}", ["--demo", "ready", "--show-me3-prompt", word], None, framed(480)))
    for word in ("open", "busy", "folder", "held"):
        out.append((f"launcher-{word}", ["--demo", "ready", "--show-launcher-prompt", word], None,
                    framed(480)))
    for word in ("off", "starting", "login", "started", "refused"):
        out.append((f"steam-{word}", ["--demo", "ready", "--show-steam-prompt", word], None, framed(480)))
    out.append(("crash-consent", [], "first-start", framed(420)))
    out.append(("logs-consent", ["--demo", "ready", "--show-logs-consent"], None, framed(440)))
    # The change-location dialog's verdict: green on the same drive; for a folder on another
    # volume green when it fits, red when it does not.
    out.append(("offer-move", ["--offer-move", "{fixture}/Games"], "install",
                [*framed(480), coloured_text(280, 300, 760, 420, [GOOD_GREEN], "GOOD_GREEN")]))
    out.append(("offer-move-elsewhere", ["--offer-move", "{elsewhere}"], "install",
                [*framed(480), coloured_text(280, 300, 760, 420, [GOOD_GREEN, BAD_RED], "verdict")]))
    out.append(("move-prompt", ["--show-move-prompt"], "shared", framed(480)))
    out.append(("offer-uninstall", ["--offer-uninstall"], "install", framed(480)))
    for word in ("", "ticked", "sent", "refused"):
        out.append(("send-logs" + (f"-{word}" if word else ""), ["--show-send-logs", word or "open"], "reports",
                    framed(500) + ([deep_field(500)] if word != "sent" else [])))
    # A pasted path in the note: one word wider than the field, broken inside it.
    out.append(("send-logs-pasted", ["--show-send-logs", "pasted"], "reports", [*framed(500), deep_field(500)]))
    out.append(("send-logs-demo", ["--demo", "ready", "--show-send-logs", "open"], None,
                [*framed(500), deep_field(500)]))
    # Two dialogs at once: each lays its own veil, so the page under both is darkened twice.
    out.append(("two-dialogs", ["--demo", "ready", "--show-me3-prompt", "missing", "--show-launcher-prompt", "open"],
                None, [tab_underline("home", veils=2), dialog(480), shadow_below(480)]))
    out.append(("save-picker", ["--demo", "ready", "--offer-save-picker"], "saves", framed(480)))
    out.append(("save-problem", ["--demo", "ready", "--show-save-problem"], "saves", framed(480)))
    out.append(("start-over", ["--demo", "ready", "--show-start-over"], "saves", framed(480)))
    out.append(("start-over-accounts", ["--demo", "ready", "--show-start-over"], "accounts", framed(480)))
    out.append(("news", ["--demo", "ready", "--tab", "news"], None,
                [tab_underline("news"), news_gaps(), band_top_line()]))
    # Greek and Cyrillic titles and notes, and scripts the window's faces lack (merged from the
    # system's faces, or the replacement glyph).
    out.append(("news-scripts", ["--demo", "ready", "--demo-news", "scripts", "--tab", "news", "--news-scroll", "0"],
                None, [tab_underline("news"), news_gaps(42)]))
    out.append(("home-scripts", ["--demo", "ready", "--demo-news", "scripts"], None,
                [tab_underline("home"), band_top_line(), card_right_edge(184)]))
    # A title wider than its card keeps its date and the card's height; forty lines of notes
    # scroll inside the card, and the page itself never scrolls.
    out.append(("news-long-title", ["--demo", "ready", "--demo-news", "long", "--tab", "news"], None,
                [tab_underline("news"), news_gaps(42)]))
    out.append(("home-long-notes", ["--demo", "ready", "--demo-news", "long"], None,
                [tab_underline("home"), band_top_line(), card_right_edge(184), card_outline(300)]))
    # Without any of the system's font files: headings in the window's own sans.
    out.append(("fonts-missing", ["--demo", "ready", "--no-system-fonts", "--demo-news", "scripts"], None,
                [tab_underline("home"), band_top_line()]))
    # The pointer on "Move…" beside a drive warning: the button's tooltip alone.
    out.append(("drive-warning-tooltip", ["--demo", "ready", "--show-drive-warning", "onedrive", "--pointer",
                                          "579,574"], None, [tab_underline("home")]))
    # An install under a Cyrillic folder name, on SETTINGS and in the uninstall dialog.
    out.append(("settings-cyrillic", ["--tab", "settings"], "cyrillic", [tab_underline("settings"), card_outline(150)]))
    out.append(("uninstall-cyrillic", ["--offer-uninstall"], "cyrillic", framed(480)))
    # A real window whose server refuses: the SERVER row reads "Offline" in red.
    out.append(("home-real", [], "install",
                [tab_underline("home"), server_value(BAD_RED, "BAD_RED"), band_top_line()]))
    # SETTINGS: the close-on-launch box is ticked (the default), "Uninstall…" is red only when it works.
    out.append(("settings-demo", ["--demo", "ready", "--tab", "settings"], None,
                [tab_underline("settings"), bright(660, 89, 681, 110), no_red_text(930, 468, 1012, 496),
                 card_outline(150), band_top_line()]))
    out.append(("settings-real", ["--tab", "settings"], "install",
                [tab_underline("settings"), bright(660, 89, 681, 110), red_text(930, 468, 1012, 496),
                 card_outline(150)]))
    out.append(("settings-reports", ["--tab", "settings"], "reports", [tab_underline("settings")]))
    out.append(("tools-demo", ["--demo", "ready", "--tab", "tools"], None,
                [tab_underline("tools"), tools_row(0, True), tools_row(1, False), tools_row(7, True)]))
    out.append(("tools-busy", ["--demo", "downloading", "--tab", "tools"], None,
                [tab_underline("tools"), tools_row(0, False), tools_row(2, False), tools_row(3, True)]))
    out.append(("tools-real", ["--tab", "tools"], "install",
                [tab_underline("tools"), tools_row(0, False), tools_row(1, True), tools_row(2, True)]))
    return out


# ---------------------------------------------------------------- fixtures

STATE_ANSWERED = {"release": "0.0.51", "profile": "orvandel.me3",
                  "components": {"core": {"version": "0.0.51", "files": {"mod/orvandel.dll": "00"}}},
                  "close_on_launch": None, "crash_upload": True, "crash_include_dump": False, "logs_upload": False,
                  "move_prompted": False, "save_override": None, "skip_save_checks": False, "me3_keep_own": False,
                  "seeds_off": []}
ACCOUNT = "76561198000000123"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def save_files(appdata, accounts=1):
    """Account folders with a vanilla save and a mod save (not valid containers: the
    dialogs show what the checks say about them)."""
    for n in range(accounts):
        folder = os.path.join(appdata, "Nightreign", str(int(ACCOUNT) + 4321 * n))
        write(os.path.join(folder, "NR0000.sl2"), b"BND4" + b"\0" * 60)
        write(os.path.join(folder, "NR0000.orv"), b"BND4" + b"\0" * 60)


CYRILLIC_ROOT = None


class Fixture:
    """A folder for one screen: the launcher copied into it (so its settings file can point
    at a fixture install), a home, and the data folders."""

    def __init__(self, root, kind, exe, wine, prefix):
        # "cyrillic": an install whose folder names are Cyrillic, on a path short enough to show
        # whole.
        self.dir = tempfile.mkdtemp(prefix="\u0418\u0433\u0440\u044b-" if kind == "cyrillic" else f"shot-{kind}-",
                                    dir=CYRILLIC_ROOT if kind == "cyrillic" else root)
        self.env = {}
        self.exe = exe
        appdata = os.path.join(self.dir, "appdata")
        local = os.path.join(self.dir, "local")
        if wine:
            # Wine gives the program the prefix's own profile folders.
            user = os.environ.get("USER", "root")
            profile = os.path.join(prefix, "drive_c", "users", user)
            appdata = os.path.join(profile, "AppData", "Roaming")
            local = os.path.join(profile, "AppData", "Local")
        else:
            self.env.update(APPDATA=appdata, LOCALAPPDATA=local, HOME=os.path.join(self.dir, "home"))
        save_files(appdata, 2 if kind == "accounts" else 1)
        if kind in ("install", "first-start", "shared", "reports", "cyrillic"):
            # "shared": the install lives in the launcher's own folder beside a file of the
            # player's; "first-start": nothing answered yet.
            launcher = os.path.join(self.dir, "launcher")
            install = launcher if kind == "shared" else os.path.join(self.dir, "install")
            if kind == "cyrillic":
                install = os.path.join(self.dir, "\u041e\u0440\u0432\u0430\u043d\u0434\u0435\u043b\u044c")
            os.makedirs(launcher)
            self.exe = os.path.join(launcher, os.path.basename(exe))
            shutil.copy2(exe, self.exe)
            # The Linux build keeps the window in a module beside the executable.
            module = os.path.join(os.path.dirname(exe), "orvandel-window.so")
            if os.path.exists(module):
                shutil.copy2(module, launcher)
            write(os.path.join(launcher, "orvandel-launcher.toml"),
                  ('' if kind == "shared" else f'install_dir = "../{os.path.basename(install)}"\n') +
                  'manifest_url = "http://127.0.0.1:9/orvandel/manifest.json"\n'
                  'server_url = "http://127.0.0.1:9"\n')
            state = dict(STATE_ANSWERED)
            if kind == "first-start":
                state.update(crash_upload=None, logs_upload=None)
            write(os.path.join(install, ".orvandel", "state.json"), json.dumps(state, indent=2))
            write(os.path.join(install, "mod", "orvandel.dll"), "x" * 300000)
            write(os.path.join(install, "orvandel.me3"), 'profileVersion = "v1"\n')
            if kind == "shared":
                write(os.path.join(install, "holiday photos.txt"), "mine")
            if kind == "reports":
                # Logs, a crash report with its memory snapshot, and a Windows crash dump.
                logs = os.path.join(install, "natives", "orvandel-logs")
                write(os.path.join(logs, "orvandel-events.log"), '{"k":"start","t":1700000000000}\n' * 400)
                write(os.path.join(logs, "orvandel-debug.jsonl"), '{"m":"x"}\n' * 2000)
                write(os.path.join(install, "natives", "seed-run-log.jsonl"), '{"seed":240}\n' * 300)
                crash = os.path.join(logs, "crash-reports", "20240309-130000")
                write(os.path.join(crash, "report.json"), '{"kind":"exception"}')
                write(os.path.join(crash, "minidump.dmp"), b"MDMP" + b"\0" * 250000)
                write(os.path.join(local, "CrashDumps", "nightreign.exe.4412.dmp"), b"MDMP" + b"\0" * 900000)


# ---------------------------------------------------------------- running

def start_xvfb():
    """An X server on a display number nobody uses. Display numbers are picked at random from
    a high range rather than with -displayfd: other programs on this machine may share /tmp
    with servers whose lock files it cannot see."""
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, "Xvfb is not installed"
    for _ in range(20):
        num = random.randint(200, 4000)
        if os.path.exists(f"/tmp/.X11-unix/X{num}") or os.path.exists(f"/tmp/.X{num}-lock"):
            continue
        proc = subprocess.Popen([xvfb, f":{num}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if proc.poll() is not None or os.path.exists(f"/tmp/.X11-unix/X{num}"):
                break
            time.sleep(0.05)
        if proc.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{num}"):
            return (proc, f":{num}"), None
        proc.kill()
        proc.wait()
    return None, "Xvfb did not start"


class Worker:
    """One X server (and under Wine one prefix with its session) that takes screens in turn."""

    def __init__(self, build, index, wine):
        self.build, self.index, self.wine = build, index, wine
        started, self.why = start_xvfb()
        self.xproc, self.display = started if started else (None, None)
        self.env = dict(os.environ, DISPLAY=self.display or "", LIBGL_ALWAYS_SOFTWARE="1")
        self.prefix = None
        if wine and self.xproc:
            # A prefix of its own, with a Wine session that knows this display (a session that
            # started without one cannot open windows), kept running for all its pictures.
            self.prefix = os.path.join(build, f"wineprefix-screens-{index}")
            self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
            os.makedirs(self.prefix, exist_ok=True)
            self.run_quiet(["wineserver", "-k"])
            for cmd in (["wineserver", "-p"], ["/usr/lib/wine/wine64", "wineboot"]):
                subprocess.run(cmd, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True, timeout=300)

    def run_quiet(self, cmd):
        subprocess.run(cmd, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.wine and self.prefix:
            self.run_quiet(["wineserver", "-k"])
        if self.xproc:
            self.xproc.kill()
            self.xproc.wait()

    def shoot(self, exe, out_dir, tmp_root, name, args, fixture):
        target = os.path.join(out_dir, f"{name}.png")
        if os.path.exists(target):
            os.remove(target)
        env = dict(self.env)
        program = exe
        if self.wine:
            # The prefix outlives a screen: no screen sees another one's saves or crash dumps.
            profile = os.path.join(self.prefix, "drive_c", "users", os.environ.get("USER", "root"), "AppData")
            shutil.rmtree(os.path.join(profile, "Roaming", "Nightreign"), ignore_errors=True)
            shutil.rmtree(os.path.join(profile, "Local", "CrashDumps"), ignore_errors=True)
        if fixture:
            fx = Fixture(tmp_root, fixture, exe, self.wine, self.prefix)
            env.update(fx.env)
            program = fx.exe
            here = ("Z:" + fx.dir.replace("/", "\\")) if self.wine else fx.dir
            # A folder on a second volume (/dev/shm), never made: the dialog only looks at it.
            elsewhere = os.path.join("/dev/shm", "orvandel-" + os.path.basename(fx.dir))
            if self.wine:
                elsewhere = "Z:" + elsewhere.replace("/", "\\")
            args = [a.replace("{fixture}", here).replace("{elsewhere}", elsewhere) for a in args]
        if self.wine:
            cmd = ["/usr/lib/wine/wine64", program, *args, "--screenshot", "Z:" + target]
        else:
            cmd = [program, *args, "--screenshot", target]
        try:
            res = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=180 if self.wine else 60)
        except subprocess.TimeoutExpired:
            return None, "the window did not close in time"
        if res.returncode != 0 or not os.path.exists(target):
            return None, f"exit {res.returncode}, no picture; {res.stderr.decode(errors='replace')[-300:]}"
        return target, None


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    build = os.path.abspath(args[0])
    wine = "--wine" in args[1:]
    jobs = int(args[args.index("--jobs") + 1]) if "--jobs" in args else min(4, os.cpu_count() or 1)
    only = set(args[args.index("--only") + 1].split(",")) if "--only" in args else None
    exe = os.path.join(build, "orvandel.exe" if wine else "orvandel")
    if not os.path.exists(exe):
        print(f"screenshots: {exe} is missing")
        return 1
    out_dir = os.path.join(build, "screenshots")
    os.makedirs(out_dir, exist_ok=True)
    tmp_root = tempfile.mkdtemp(prefix="screens-", dir=build)
    # Fixtures whose paths are shown whole live on a short path.
    global CYRILLIC_ROOT
    CYRILLIC_ROOT = tempfile.mkdtemp(prefix="orv-")

    todo = queue.Queue()
    for s in screens():
        if only is None or s[0] in only:
            todo.put(s)
    failures, lock = [], threading.Lock()
    skipped = []

    def work(index):
        w = Worker(build, index, wine)
        if not w.xproc:
            skipped.append(w.why)
            return
        try:
            while True:
                try:
                    name, sargs, fixture, checks = todo.get_nowait()
                except queue.Empty:
                    return
                t0 = time.time()
                target, why = w.shoot(exe, out_dir, tmp_root, name, sargs, fixture)
                problems = [why] if why else []
                if target:
                    width, height, px = read_png(target)
                    if (width, height) != (WIDTH, HEIGHT):
                        problems.append(f"picture is {width} x {height}")
                    else:
                        problems += [p for p in (c(px) for c in checks) if p]
                with lock:
                    for p in problems:
                        failures.append(f"{name}: {p}")
                    print(f"screenshots: {name} {'FAIL' if problems else 'ok'} ({time.time() - t0:.1f} s)",
                          flush=True)
        finally:
            w.stop()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    shutil.rmtree(tmp_root, ignore_errors=True)
    shutil.rmtree(CYRILLIC_ROOT, ignore_errors=True)
    if skipped and len(skipped) == jobs:
        print(f"screenshots: SKIPPED, no X server could be started ({skipped[0]})")
        return 0
    for f in failures:
        print("screenshots: FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
