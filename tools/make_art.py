#!/usr/bin/python3
"""Draws the launcher's artwork into assets/.

How to run, from the repository root (after ./tools/setup.sh, which installs
python3-pil, python3-numpy and fonts-ebgaramond):

    /usr/bin/python3 tools/make_art.py            # writes the four PNGs into assets/
    /usr/bin/python3 tools/make_art.py OUT_DIR    # writes them somewhere else

It writes window-icon.png (64 x 64), icon-256.png (256 x 256), kiln-orvandel.png
(501 x 901 hero art) and title-logo.png (800 x 229 wordmark), all 8-bit RGBA with
straight alpha; the launcher premultiplies when it loads them.
Everything is drawn from fixed seeds and fixed geometry, nothing reads the clock,
so two runs on the same machine give identical bytes.
"""

import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONT_BOLD = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Bold.otf"

SS = 4  # supersampling factor for every vector shape


# ------------------------------------------------------------------ colours
def rgb(hex_text):
    v = int(hex_text.lstrip("#"), 16)
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255], dtype=np.float64) / 255.0


# The launcher's theme and backdrop colours, so the art sits in the same light.
AMBER = rgb("#eaa074")
EMBER_ORANGE = rgb("#ef6831")
EMBER_RED = rgb("#e93934")
HOT_WHITE = rgb("#fff3dc")
DEEP_WINE = rgb("#2a0d18")
SOOT = rgb("#0c0609")

# Fire ramp from cold soot to white heat, used by the kiln and every glow.
FIRE_STOPS = [
    (0.00, rgb("#120508")),
    (0.18, rgb("#4a0e16")),
    (0.38, rgb("#a3241f")),
    (0.55, EMBER_RED),
    (0.70, EMBER_ORANGE),
    (0.84, rgb("#f59a4a")),
    (0.93, rgb("#ffd08a")),
    (1.00, HOT_WHITE),
]


def ramp(t, stops=FIRE_STOPS):
    t = np.clip(np.asarray(t, dtype=np.float64), 0.0, 1.0)
    xs = np.array([s[0] for s in stops])
    out = np.empty(t.shape + (3,))
    for c in range(3):
        out[..., c] = np.interp(t, xs, np.array([s[1][c] for s in stops]))
    return out


# ------------------------------------------------------------------ canvas
class Canvas:
    """A premultiplied float RGBA picture; layers are composited with 'over'."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = np.zeros((h, w, 4), dtype=np.float64)

    def over(self, colour, alpha):
        alpha = np.clip(np.asarray(alpha, dtype=np.float64), 0.0, 1.0)
        if alpha.ndim == 0:
            alpha = np.full((self.h, self.w), float(alpha))
        colour = np.asarray(colour, dtype=np.float64)
        if colour.ndim == 1:
            colour = np.broadcast_to(colour, (self.h, self.w, 3))
        a = alpha[..., None]
        self.px[..., :3] = colour * a + self.px[..., :3] * (1.0 - a)
        self.px[..., 3] = alpha + self.px[..., 3] * (1.0 - alpha)

    def light(self, colour, amount):
        """Adds light to what is already there (covered pixels only brighten)."""
        amount = np.clip(np.asarray(amount, dtype=np.float64), 0.0, None)
        colour = np.asarray(colour, dtype=np.float64)
        if colour.ndim == 1:
            colour = np.broadcast_to(colour, (self.h, self.w, 3))
        a = self.px[..., 3:4]
        self.px[..., :3] = np.minimum(self.px[..., :3] + colour * amount[..., None] * a, a)

    def straight_rgba8(self):
        a = np.clip(self.px[..., 3], 0.0, 1.0)
        a8 = np.floor(a * 255.0 + 0.5)
        safe = np.where(a > 0, a, 1.0)[..., None]
        c = np.clip(self.px[..., :3] / safe, 0.0, 1.0)
        c8 = np.floor(c * 255.0 + 0.5)
        c8[a8 == 0] = 0  # fully transparent pixels carry no colour
        out = np.concatenate([c8, a8[..., None]], axis=2).astype(np.uint8)
        return Image.fromarray(out, "RGBA")


# ------------------------------------------------------------------ shapes
def bezier(p0, p1, p2, p3, n=24):
    pts = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        x = u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0]
        y = u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]
        pts.append((x, y))
    return pts


def path(start, *segments, n=24):
    """A closed outline: a start point, then cubic segments (c1, c2, end) or lines (end,)."""
    pts = [start]
    cur = start
    for seg in segments:
        if len(seg) == 1:
            pts.append(seg[0])
            cur = seg[0]
        else:
            pts.extend(bezier(cur, seg[0], seg[1], seg[2], n)[1:])
            cur = seg[2]
    return pts


def ellipse_pts(cx, cy, rx, ry, n=96, a0=0.0, a1=2 * math.pi):
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / n), cy + ry * math.sin(a0 + (a1 - a0) * i / n))
            for i in range(n + 1)]


def mirror(pts, cx):
    return [(2 * cx - x, y) for (x, y) in pts]


def coverage(w, h, polys, ss=SS):
    """Anti-aliased coverage (0..1) of the union of polygons, in pixel coordinates."""
    img = Image.new("L", (w * ss, h * ss), 0)
    d = ImageDraw.Draw(img)
    for poly in polys:
        d.polygon([(x * ss, y * ss) for (x, y) in poly], fill=255)
    img = img.resize((w, h), Image.BOX)
    return np.asarray(img, dtype=np.float64) / 255.0


def stroke_coverage(w, h, lines, width, ss=SS):
    img = Image.new("L", (w * ss, h * ss), 0)
    d = ImageDraw.Draw(img)
    for line in lines:
        d.line([(x * ss, y * ss) for (x, y) in line], fill=255, width=max(1, int(round(width * ss))),
               joint="curve")
    img = img.resize((w, h), Image.BOX)
    return np.asarray(img, dtype=np.float64) / 255.0


# ------------------------------------------------------------------ filters
def _box(a, r, axis):
    if r < 1:
        return a
    a = np.moveaxis(a, axis, -1)
    widths = [(0, 0)] * (a.ndim - 1) + [(r + 1, r)]
    c = np.cumsum(np.pad(a, widths, mode="constant"), axis=-1)
    out = (c[..., 2 * r + 1:] - c[..., :-(2 * r + 1)]) / (2 * r + 1)
    return np.moveaxis(out, -1, axis)


def blur(a, sigma):
    """Gaussian-like blur (three box passes), zero outside the picture."""
    if sigma <= 0:
        return a
    r = max(1, int(round((math.sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)))
    out = np.asarray(a, dtype=np.float64)
    for _ in range(3):
        out = _box(_box(out, r, 0), r, 1)
    return out


def shift(a, dx, dy):
    """Moves a picture by whole pixels, filling with zero."""
    out = np.zeros_like(a)
    h, w = a.shape[:2]
    xs0, xs1 = max(0, -dx), min(w, w - dx)
    ys0, ys1 = max(0, -dy), min(h, h - dy)
    out[ys0 + dy:ys1 + dy, xs0 + dx:xs1 + dx] = a[ys0:ys1, xs0:xs1]
    return out


def smoothstep(e0, e1, x):
    t = np.clip((np.asarray(x, dtype=np.float64) - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def value_noise(w, h, cell, rng, xs=None, ys=None):
    gw = int(math.ceil(w / cell)) + 2
    gh = int(math.ceil(h / cell)) + 2
    grid = rng.random_sample((gh, gw))
    if xs is None:
        ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    fx, fy = xs / cell, ys / cell
    ix = np.clip(np.floor(fx).astype(int), 0, gw - 2)
    iy = np.clip(np.floor(fy).astype(int), 0, gh - 2)
    tx = smoothstep(0, 1, fx - ix)
    ty = smoothstep(0, 1, fy - iy)
    a = grid[iy, ix] * (1 - tx) + grid[iy, ix + 1] * tx
    b = grid[iy + 1, ix] * (1 - tx) + grid[iy + 1, ix + 1] * tx
    return a * (1 - ty) + b * ty


def fbm(w, h, cell, octaves, seed, xs=None, ys=None):
    rng = np.random.RandomState(seed)
    total = np.zeros((h, w) if xs is None else xs.shape)
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amp * value_noise(w, h, cell, rng, xs, ys)
        norm += amp
        amp *= 0.5
        cell = max(1.0, cell / 2.0)
    return total / norm


def save(img, path_out):
    os.makedirs(os.path.dirname(path_out), exist_ok=True)
    img.save(path_out, format="PNG", optimize=True)
    print("wrote", path_out, img.size)


# ------------------------------------------------------------------ icon
def hexagon(cx, cy, r, rot=0.0):
    # Flat top, first corner pointing right, like the hexagons the window paints.
    return [(cx + r * math.cos(rot + k * math.pi / 3), cy + r * math.sin(rot + k * math.pi / 3))
            for k in range(6)]


def flame_outline(cx, cy, s):
    """A symmetric three-tongued flame, s = icon size; (cx, cy) is the icon's middle."""
    def p(x, y):
        return (cx + x * s, cy + y * s)
    right = [
        p(0.0, 0.290),
        (p(0.170, 0.290), p(0.262, 0.170), p(0.226, 0.040)),
        (p(0.208, -0.035), p(0.228, -0.120), p(0.252, -0.195)),
        (p(0.172, -0.150), p(0.112, -0.100), p(0.100, -0.030)),
        (p(0.118, -0.130), p(0.070, -0.220), p(0.0, -0.330)),
    ]
    pts = path(right[0], *right[1:], n=32)
    left = mirror(pts, cx)[::-1]
    return pts + left[1:]


def core_outline(cx, cy, s):
    def p(x, y):
        return (cx + x * s, cy + y * s)
    right = [
        p(0.0, 0.235),
        (p(0.095, 0.235), p(0.140, 0.160), p(0.120, 0.070)),
        (p(0.105, 0.000), p(0.050, -0.070), p(0.0, -0.175)),
    ]
    pts = path(right[0], *right[1:], n=32)
    return pts + mirror(pts, cx)[::-1][1:]


def make_icon(size):
    s = float(size)
    c = s / 2.0
    ss = 8 if size <= 64 else 4
    cv = Canvas(size, size)
    ys, xs = (np.mgrid[0:size, 0:size].astype(np.float64) + 0.5) / s - 0.5
    detail = size >= 128

    r_out = 0.492 * s
    r_band = 0.468 * s
    r_field = 0.405 * s if not detail else 0.412 * s

    outer = coverage(size, size, [hexagon(c, c, r_out)], ss)
    band = coverage(size, size, [hexagon(c, c, r_band)], ss)
    field = coverage(size, size, [hexagon(c, c, r_field)], ss)

    # Dark outer edge so the emblem holds on light task bars as well as dark ones.
    cv.over(rgb("#170910"), outer)

    # Gilded band, lit from above like the kiln light in the hero art.
    t = np.clip(0.5 - ys * 1.2, 0, 1)
    gold = (rgb("#7a2c1c")[None, None] * (1 - t[..., None]) + rgb("#ffd39a")[None, None] * t[..., None])
    sheen = np.exp(-((xs + ys * 0.6 + 0.15) ** 2) / 0.02)[..., None]
    gold = np.clip(gold + sheen * 0.18, 0, 1)
    cv.over(gold, band)
    # A thin dark groove between band and field.
    groove = coverage(size, size, [hexagon(c, c, r_field + (0.016 if detail else 0.022) * s)], ss)
    cv.over(rgb("#1c0a0f"), groove)

    # Wine field with a warm heart behind the flame.
    d = np.sqrt(xs ** 2 + (ys - 0.06) ** 2)
    heat = np.exp(-(d / 0.26) ** 2)
    base = ramp(0.10 + 0.38 * heat)
    fieldc = base * 0.55 + DEEP_WINE[None, None] * 0.45 * (1 - heat[..., None])
    if detail:
        grain = fbm(size, size, 18.0, 4, 11) - 0.5
        fieldc = np.clip(fieldc * (1 + 0.35 * grain[..., None]), 0, 1)
    cv.over(fieldc, field)
    if detail:
        inner_line = np.clip(field - coverage(size, size, [hexagon(c, c, r_field - 0.012 * s)], ss), 0, 1)
        cv.over(AMBER, inner_line * 0.45)

    # The flame, hot at its base, deepening to ember red at the tips.
    cy = c + 0.02 * s
    flame = coverage(size, size, [flame_outline(c, cy, s)], ss)
    glow = blur(flame, 0.06 * s)
    cv.over(EMBER_RED, np.clip(glow * 0.9, 0, 1) * field * (1 - flame))
    tf = np.clip(0.58 + (ys - 0.02) * 1.05, 0, 1)
    cv.over(ramp(0.60 + 0.30 * tf), flame)
    core = coverage(size, size, [core_outline(c, cy, s)], ss)
    cv.over(ramp(0.80 + 0.12 * np.clip(ys + 0.2, 0, 1)), core)

    # A sword held point up, dark against the fire, its edges lit by it.
    def p(x, y):
        return (c + x * s, cy + y * s)
    bw = 0.034 if size <= 64 else 0.028
    blade = [p(0.0, -0.250), p(bw, -0.190), p(bw, 0.080), p(-bw, 0.080), p(-bw, -0.190)]
    # Quillons swept up towards the blade, so the hilt reads as a sword's.
    guard = path(p(-0.160, 0.012),
                 (p(-0.110, 0.100), p(0.110, 0.100), p(0.160, 0.012)),
                 (p(0.128, 0.030),),
                 (p(0.080, 0.068), p(-0.080, 0.068), p(-0.128, 0.030)), n=24)
    gw = 0.020 if size <= 64 else 0.016
    grip = [p(-gw, 0.070), p(gw, 0.070), p(gw, 0.190), p(-gw, 0.190)]
    pommel = [p(0.0, 0.175), p(0.042, 0.215), p(0.0, 0.255), p(-0.042, 0.215)]
    sword = coverage(size, size, [blade, guard, grip, pommel], ss)
    halo = np.clip(blur(sword, 0.018 * s) * 2.2, 0, 1)
    cv.over(HOT_WHITE, np.clip(halo - sword, 0, 1) * 0.85)
    cv.over(rgb("#1e0b10"), sword)
    if detail:
        fuller = coverage(size, size, [[p(0.0, -0.200), p(0.007, -0.170), p(0.007, 0.050),
                                        p(-0.007, 0.050), p(-0.007, -0.170)]], ss)
        cv.over(EMBER_RED, fuller * 0.9)

    if detail:
        # Rivets at the band's corners.
        for k in range(6):
            a = k * math.pi / 3
            rr = (r_band + r_field) / 2
            dot = coverage(size, size, [ellipse_pts(c + rr * math.cos(a), c + rr * math.sin(a),
                                                     0.014 * s, 0.014 * s, 24)], ss)
            cv.over(rgb("#3a160e"), dot)
        # A few sparks rising from the flame.
        rng = np.random.RandomState(7)
        for _ in range(9):
            x = rng.uniform(-0.24, 0.24)
            y = rng.uniform(-0.33, -0.12)
            r = rng.uniform(0.006, 0.012)
            dot = coverage(size, size, [ellipse_pts(c + x * s, c + y * s, r * s, r * s, 16)], ss)
            cv.over(rgb("#ffb46a"), dot * field * 0.9)
    return cv.straight_rgba8()


# ------------------------------------------------------------------ hero art
HERO_W, HERO_H = 501, 901
# The window centres the picture's pixel (249.5, 249) on its hero point and circles
# sparks about 94 px out from it: the kiln's mouth sits there.
KX, KY = 249.5, 249.0
KR = 86.0


def knight_parts(cx):
    """Outlines of the armoured figure in picture pixels, grouped by plate."""
    parts = {}
    # Helm: a rounded great helm with a low ridge, horns swept out and up.
    helm_r = path((cx, 203),
                  ((cx + 20, 203), (cx + 31, 218), (cx + 31, 240)),
                  ((cx + 31, 262), (cx + 28, 280), (cx + 19, 296)),
                  ((cx + 12, 304), (cx + 4, 307), (cx, 307)), n=20)
    parts["helm"] = [helm_r + mirror(helm_r, cx)[::-1][1:]]
    horn_r = path((cx + 24, 236),
                  ((cx + 48, 232), (cx + 66, 214), (cx + 70, 178)),
                  ((cx + 73, 196), (cx + 62, 230), (cx + 30, 252)), n=24)
    parts["horns"] = [horn_r, mirror(horn_r, cx)]
    gorget_r = [(cx, 292), (cx + 22, 290), (cx + 38, 318), (cx, 326)]
    parts["gorget"] = [gorget_r + mirror(gorget_r, cx)[::-1][1:]]
    # Pauldrons: three curved lames each, the lowest drawn first so the upper ones overlap.
    lames = []
    for i in (2, 1, 0):
        y0, ox = 316 + 21 * i, 7 * i
        right = path((cx + 16 + ox, y0 + 6),
                     ((cx + 36 + ox, y0 - 30), (cx + 98 + ox, y0 - 36), (cx + 128 + ox, y0 + 12)),
                     ((cx + 126 + ox, y0 + 30),),
                     ((cx + 100 + ox, y0 + 16), (cx + 48 + ox, y0 + 14), (cx + 22 + ox, y0 + 30)), n=28)
        lames.append(right)
        lames.append(mirror(right, cx))
    parts["pauldrons"] = lames
    # Breastplate, and the arms coming down to the sword's grip.
    chest_r = [(cx, 312), (cx + 58, 318), (cx + 68, 420), (cx + 54, 530), (cx, 548)]
    parts["chest"] = [chest_r + mirror(chest_r, cx)[::-1][1:]]
    arm_r = path((cx + 96, 352),
                 ((cx + 116, 352), (cx + 130, 372), (cx + 128, 400)),
                 ((cx + 127, 420), (cx + 124, 438), (cx + 112, 452)),
                 ((cx + 90, 468), (cx + 50, 474), (cx + 22, 470)),
                 ((cx + 24, 452),),
                 ((cx + 52, 446), (cx + 82, 438), (cx + 94, 420)), n=16)
    parts["arms"] = [arm_r, mirror(arm_r, cx)]
    parts["hands"] = [ellipse_pts(cx + 13, 466, 16, 13, 40), ellipse_pts(cx - 13, 466, 16, 13, 40)]
    # Cloak: falls from the shoulders and flares to a torn hem.
    rng = np.random.RandomState(5)
    hem = []
    n = 18
    for i in range(n + 1):
        t = i / n
        x = cx + 208 - 416 * t
        y = 872 + 22 * math.sin(t * 9.0) + rng.uniform(-10, 10) + (14 if i % 2 else 0)
        hem.append((x, y))
    side_r = path((cx + 96, 330), ((cx + 150, 420), (cx + 186, 640), (cx + 208, 880)), n=30)
    cloak = [(cx, 300)] + side_r + hem[1:-1] + mirror(side_r, cx)[::-1]
    parts["cloak"] = [cloak]
    # Tassets and greaves between the cloak's open fronts.
    legs_r = [(cx, 530), (cx + 56, 528), (cx + 76, 640), (cx + 70, 900), (cx + 10, 900), (cx + 8, 660)]
    parts["legs"] = [legs_r + [(2 * cx - x, y) for (x, y) in legs_r[::-1]][:-1]]
    return parts


def sword_parts(cx):
    parts = {}
    parts["pommel"] = [ellipse_pts(cx, 440, 11, 11, 40)]
    parts["grip"] = [[(cx - 6, 446), (cx + 6, 446), (cx + 6, 488), (cx - 6, 488)]]
    guard = path((cx - 74, 470),
                 ((cx - 50, 500), (cx + 50, 500), (cx + 74, 470)),
                 ((cx + 60, 488),),
                 ((cx + 30, 510), (cx - 30, 510), (cx - 60, 488)), n=30)
    parts["guard"] = [guard]
    parts["blade"] = [[(cx - 17, 500), (cx + 17, 500), (cx + 13, 860), (cx, 898), (cx - 13, 860)]]
    return parts


def emboss_normals(m, sigma, depth):
    """Normals of a soft pillow raised over a coverage mask (x right, y down, z to the viewer)."""
    hgt = blur(m, sigma) * depth
    gy, gx = np.gradient(hgt)
    n = np.stack([-gx, -gy, np.ones_like(gx)], axis=2)
    return n / np.linalg.norm(n, axis=2, keepdims=True)


def make_hero():
    w, h = HERO_W, HERO_H
    cv = Canvas(w, h)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5
    dx, dy = xs - KX, ys - KY
    r = np.sqrt(dx * dx + dy * dy)
    ang = np.arctan2(dy, dx)

    # Everything fades out well inside the picture's edges, so no frame ever shows
    # against the night backdrop.
    vig = 1 - smoothstep(0.55, 1.0, np.sqrt(((xs - KX) / 250.0) ** 2 + ((ys - 330.0) / 420.0) ** 2))
    sides = smoothstep(0, 90, xs) * smoothstep(0, 90, w - xs) * smoothstep(0, 50, ys)

    # --- the air around the kiln: a wine haze with drifting smoke.
    smoke = fbm(w, h, 90.0, 5, 101)
    smoke2 = fbm(w, h, 40.0, 4, 102)
    haze = np.exp(-((r / 230.0) ** 2)) * (0.55 + 0.9 * (smoke - 0.5))
    cv.over(rgb("#3a1220"), np.clip(haze * 0.7, 0, 1) * vig * sides)

    # --- the kiln: corona, stone lip with glowing joints, and the fire in its mouth.
    lip_in, lip_out = KR, KR + 11.0
    rays = 0.7 + 0.3 * np.sin(ang * 9 + 5 * smoke2) * np.sin(ang * 4 + 1.3)
    corona = np.exp(-np.maximum(r - lip_out, 0) / 34.0) * (0.8 + 0.45 * (smoke2 - 0.5)) * rays
    wide = np.exp(-np.maximum(r - lip_out, 0) / 110.0) * (0.45 + 0.5 * (smoke - 0.5))
    glow = np.clip(np.maximum(corona, wide), 0, 1) * smoothstep(lip_in, lip_out, r)
    cv.over(ramp(0.22 + 0.6 * glow), np.clip(glow, 0, 1) * vig)

    swirl = fbm(w, h, 24.0, 5, 103,
                xs=(KX + np.cos(ang + r / 40.0) * r), ys=(KY + np.sin(ang + r / 40.0) * r))
    inner = np.clip(0.60 + 0.30 * (r / KR) ** 4 + 0.45 * (swirl - 0.5), 0, 1)
    mouth = smoothstep(lip_in + 1.0, lip_in - 1.0, r)
    cv.over(ramp(inner), mouth)
    rim_hot = np.exp(-((r - (lip_in - 2.5)) / 3.5) ** 2)
    cv.over(ramp(0.95), np.clip(rim_hot, 0, 1) * smoothstep(lip_in + 3, lip_in, r))

    lip = smoothstep(lip_in - 0.5, lip_in + 1.0, r) * smoothstep(lip_out + 1.0, lip_out - 0.5, r)
    stone_t = fbm(w, h, 5.0, 3, 108)
    cv.over(rgb("#2b0f12") * 1.0, lip)
    cv.light(ramp(0.55), lip * smoothstep(lip_in + 7, lip_in, r) * (0.5 + 0.6 * stone_t))
    joint_pos = (ang / (2 * math.pi) * 30.0) % 1.0
    joints = np.exp(-((joint_pos - 0.5) / 0.035) ** 2) * lip
    cv.over(ramp(0.86), np.clip(joints, 0, 1) * 0.9)

    # --- embers behind the figure, rising from the kiln.
    rng = np.random.RandomState(106)
    for _ in range(80):
        a = rng.uniform(0, 2 * math.pi)
        d = lip_out * (1.0 + rng.exponential(0.7))
        ex = KX + math.cos(a) * d * 1.15
        ey = KY + math.sin(a) * d * 0.9 - rng.uniform(0, 70)
        er = rng.uniform(0.6, 1.7)
        br = rng.uniform(0.35, 1.0) * float(vig[int(min(max(ey, 0), h - 1)), int(min(max(ex, 0), w - 1))])
        if br < 0.05:
            continue
        d2 = (xs - ex) ** 2 + (ys - ey) ** 2
        cv.over(EMBER_RED, np.exp(-d2 / (er * er * 18)) * 0.3 * br)
        cv.over(ramp(0.78 + 0.2 * br), np.exp(-d2 / (er * er)) * br)

    # A low ember haze behind the legs, so the lower silhouette holds against the night.
    ground = np.exp(-(((xs - KX) / 190.0) ** 2 + ((ys - 720.0) / 120.0) ** 2))
    ground = ground * (0.6 + 0.8 * (smoke2 - 0.5)) * (1 - smoothstep(h - 170, h - 40, ys))
    cv.over(ramp(0.30 + 0.25 * ground), np.clip(ground * 0.75, 0, 1) * sides)

    light = cv.px[..., :3].copy()  # the light the figure is backlit by
    lum = light.max(axis=2)

    # --- the figure, plate by plate, back to front.
    kparts = knight_parts(KX)
    sparts = sword_parts(KX)
    fade = 1 - smoothstep(h - 170, h - 20, ys)
    # Light from the kiln: behind the figure, so it only catches edges turned towards it.
    ldist = np.maximum(r - KR, 1.0)
    lx, ly = -dx / np.maximum(r, 1), -dy / np.maximum(r, 1)
    kiln_i = 1.0 / (1.0 + (ldist / 170.0) ** 2)
    # A dim wine fill from the front left, so the plates keep their form.
    fill_l = np.array([-0.45, -0.35, 0.82])
    fill_l /= np.linalg.norm(fill_l)

    plates = [  # name, outline, base colour, bevel blur, bevel depth
        ("cloak", kparts["cloak"], rgb("#0f060a"), 6.0, 10.0),
        ("legs", kparts["legs"], rgb("#170a10"), 2.5, 5.0),
        ("arms", kparts["arms"], rgb("#180a10"), 2.5, 5.0),
        ("chest", kparts["chest"], rgb("#1a0b11"), 3.0, 6.0),
    ]
    for i, lame in enumerate(kparts["pauldrons"]):
        plates.append(("pauldron%d" % i, [lame], rgb("#1c0c12"), 2.0, 5.0))
    plates += [
        ("gorget", kparts["gorget"], rgb("#160910"), 2.0, 4.0),
        ("horns", kparts["horns"], rgb("#120709"), 1.5, 4.0),
        ("helm", kparts["helm"], rgb("#1c0c12"), 2.5, 6.0),
    ]
    for s_name in ["blade", "guard", "grip", "pommel"]:
        plates.append((s_name, sparts[s_name], rgb("#2a1b23") if s_name == "blade" else rgb("#22121a"),
                       1.5, 4.0))
    plates.append(("hands", kparts["hands"], rgb("#1a0b11"), 2.0, 5.0))

    folds = fbm(w, h, 11.0, 3, 104, xs=xs + 0.08 * (ys - 330.0) * (xs - KX) / 100.0, ys=ys * 0.06)
    figure = np.zeros((h, w))
    masks = {}
    for name, outline, base, sig, depth in plates:
        m = coverage(w, h, outline)
        masks[name] = m
        if name != "cloak":
            # Contact shadow on whatever lies behind this plate.
            cv.over(SOOT, np.clip(blur(m, 3.0) * 1.3, 0, 1) * (1 - m) * figure * 0.7 * fade)
        n = emboss_normals(m if name != "cloak" else m * (0.8 + 0.4 * folds), sig, depth)
        rim_d = np.clip(n[..., 0] * lx + n[..., 1] * ly - 0.35 * n[..., 2] + 0.2, 0, 1)
        fill_d = np.clip(n[..., 0] * fill_l[0] + n[..., 1] * fill_l[1] + n[..., 2] * fill_l[2], 0, 1)
        col = base[None, None] * (0.8 + 0.3 * fill_d[..., None]) * (1 + 0.5 * kiln_i[..., None])
        col = col + rgb("#2a1428")[None, None] * (fill_d[..., None] ** 8) * 0.35
        col = col + ramp(0.62 + 0.3 * kiln_i) * (rim_d ** 1.5 * kiln_i * 1.3)[..., None]
        if name == "cloak":
            # Long folds, their ridges warmed by the fire below.
            col = col * (0.55 + 0.9 * folds[..., None])
            col = col + ramp(0.5) * (np.clip(folds - 0.62, 0, 1) * 0.5 * (0.3 + ground))[..., None]
        cv.over(np.clip(col, 0, 1), m * fade)
        figure = figure + m * (1 - figure)

    # Backlight spilling round the silhouette where it meets the fire.
    outside = 1 - figure
    spill = np.stack([blur(light[..., c] * outside, 2.0) for c in range(3)], axis=2)
    spill_l = blur(lum * outside, 2.0)
    band = figure * np.clip(1 - blur(figure, 1.5), 0, 1) * 2.0
    cv.over(np.clip(spill / np.maximum(spill_l, 1e-6)[..., None] * 1.15, 0, 1),
            np.clip(band * spill_l * 1.5, 0, 1) * fade)

    # A raised ridge down the middle of the helm, catching the light at its crown.
    ridge = coverage(w, h, [[(KX, 204), (KX + 1.6, 210), (KX + 1.4, 245), (KX - 1.4, 245), (KX - 1.6, 210)]])
    cv.over(ramp(0.6), ridge * smoothstep(262, 205, ys) * 0.7)
    brow = coverage(w, h, [[(KX - 30, 246), (KX + 30, 246), (KX + 30, 249), (KX - 30, 249)]])
    cv.over(rgb("#3a1c26"), brow * masks["helm"] * 0.8)

    # Visor: a narrow slit with a coal behind it.
    visor = coverage(w, h, [[(KX - 20, 255.5), (KX + 20, 255.5), (KX + 17, 259.5), (KX - 17, 259.5)]])
    cv.over(EMBER_RED, np.clip(blur(visor, 2.5) * 1.2, 0, 1) * masks["helm"] * 0.5)
    cv.over(ramp(0.78), visor * 0.95)
    eyes = coverage(w, h, [ellipse_pts(KX - 9, 257.5, 3.0, 1.4, 16), ellipse_pts(KX + 9, 257.5, 3.0, 1.4, 16)])
    cv.over(ramp(0.97), eyes)

    # The blade: a steel edge towards the kiln and an ember seam along the fuller.
    blade = masks["blade"]
    cv.over(rgb("#9a7a80"), np.clip(blade - shift(blade, 2, 0), 0, 1) * 0.45 * fade)
    cv.over(rgb("#4a2a34"), np.clip(blade - shift(blade, -2, 0), 0, 1) * 0.45 * fade)
    seam = coverage(w, h, [[(KX - 2.0, 524), (KX + 2.0, 524), (KX + 1.4, 846), (KX, 856), (KX - 1.4, 846)]])
    flicker = 0.55 + 0.45 * fbm(w, h, 9.0, 3, 105)
    cv.over(EMBER_RED, np.clip(blur(seam, 4.0) * 2.0, 0, 1) * blade * 0.5 * flicker * fade)
    cv.over(ramp(0.72 + 0.22 * flicker), seam * fade)

    # Film grain over everything that is not empty.
    grain = np.random.RandomState(107).normal(0, 1, (h, w))
    cov = cv.px[..., 3]
    cv.px[..., :3] = np.clip(cv.px[..., :3] * (1 + 0.05 * grain[..., None])
                             + 0.005 * grain[..., None] * cov[..., None], 0, cov[..., None])
    return cv.straight_rgba8()


# ------------------------------------------------------------------ title logo
LOGO_W, LOGO_H = 800, 229


def text_mask(w, h, text, font_path, size, tracking, cx, baseline, big_ends=1.0, ss=SS):
    """Coverage of a line of capitals centred on cx, with extra letter spacing (pixels)."""
    img = Image.new("L", (w * ss, h * ss), 0)
    d = ImageDraw.Draw(img)
    fonts = [ImageFont.truetype(font_path, int(round(size * ss * (big_ends if i in (0, len(text) - 1) else 1.0))))
             for i in range(len(text))]
    widths = [f.getlength(ch) for f, ch in zip(fonts, text)]
    total = sum(widths) + tracking * ss * (len(text) - 1)
    x = cx * ss - total / 2.0
    for f, ch, wd in zip(fonts, text, widths):
        d.text((x, baseline * ss), ch, font=f, fill=255, anchor="ls")
        x += wd + tracking * ss
    img = img.resize((w, h), Image.BOX)
    return np.asarray(img, dtype=np.float64) / 255.0, total / ss


def make_logo():
    w, h = LOGO_W, LOGO_H
    cv = Canvas(w, h)
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5
    cx = w / 2.0
    baseline = 146.0
    size = 110
    cap_top = baseline + ImageFont.truetype(FONT_BOLD, size).getbbox("RVANDE", anchor="ls")[1]
    word, width = text_mask(w, h, "ORVANDEL", FONT_BOLD, size, 9, cx, baseline, big_ends=1.08)

    # Ember glow behind the letters, then a dark edge that keeps them crisp over it.
    halo = blur(word, 16.0)
    cv.over(EMBER_RED, np.clip(halo * 0.9, 0, 1) * 0.55)
    cv.over(EMBER_ORANGE, np.clip(blur(word, 5.0) * 1.2, 0, 1) * 0.35)
    edge = np.clip(blur(word, 1.6) * 3.0, 0, 1)
    cv.over(rgb("#14060b"), edge)

    # Gilded fill: pale at the top, a bright horizon, deep ember at the foot.
    t = np.clip((ys - cap_top) / (baseline - cap_top), 0, 1)
    stops = [(0.00, rgb("#fff4e4")), (0.40, rgb("#f7cc98")), (0.52, rgb("#eaa074")),
             (0.56, rgb("#d8683a")), (0.80, rgb("#b8402c")), (1.00, rgb("#7a2020"))]
    fillc = ramp(t, stops)
    tex = fbm(w, h, 6.0, 3, 201)
    fillc = np.clip(fillc * (0.94 + 0.12 * tex[..., None]), 0, 1)
    cv.over(fillc, word)
    # Bevel: light along upper edges, shade along lower ones.
    cv.over(rgb("#fff8ee"), np.clip(word - shift(word, 0, 2), 0, 1) * 0.55)
    cv.over(rgb("#3a0c10"), np.clip(word - shift(word, 0, -2), 0, 1) * 0.5)

    # An ember-lit rule under the word with a hexagon at its heart.
    ry = 178.0
    half = width / 2.0 + 10
    span = np.clip(1 - np.abs(xs - cx) / half, 0, 1)
    rule = coverage(w, h, [[(cx - half, ry - 0.9), (cx + half, ry - 0.9), (cx + half, ry + 0.9), (cx - half, ry + 0.9)]])
    cv.over(EMBER_RED, np.clip(blur(rule, 3.0) * 2.5, 0, 1) * span * 0.5)
    cv.over(ramp(0.86), rule * smoothstep(0.0, 0.5, span))
    gap = coverage(w, h, [hexagon(cx, ry, 20.0)])
    cv.px *= (1 - gap)[..., None]
    hex_o = coverage(w, h, [hexagon(cx, ry, 13.0)])
    hex_i = coverage(w, h, [hexagon(cx, ry, 8.5)])
    cv.over(EMBER_RED, np.clip(blur(hex_o, 5.0) * 1.5, 0, 1) * 0.6)
    cv.over(rgb("#14060b"), np.clip(blur(hex_o, 1.2) * 2.5, 0, 1))
    cv.over(ramp(0.9), hex_o)
    cv.over(ramp(0.62), hex_i)
    for side in (-1, 1):
        tip = cx + side * (half + 8)
        dia = coverage(w, h, [[(tip - 5, ry), (tip, ry - 4), (tip + 5, ry), (tip, ry + 4)]])
        cv.over(ramp(0.8), dia * 0.8)
    return cv.straight_rgba8()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets")
    save(make_icon(64), os.path.join(out, "window-icon.png"))
    save(make_icon(256), os.path.join(out, "icon-256.png"))
    save(make_hero(), os.path.join(out, "kiln-orvandel.png"))
    save(make_logo(), os.path.join(out, "title-logo.png"))


if __name__ == "__main__":
    main()
