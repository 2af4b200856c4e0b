"""Stylised "photographs" for the slides: layered mountain landscapes at different hours,
and the looks a photo editor applies to them (grades, filters)."""

import math

import numpy as np

from paint import Canvas, Mask, ellipse, linear, mix, polygon, rgb

PALETTES = {
    "dusk": {
        "sky": [(0.0, (30, 32, 74)), (0.42, (88, 66, 136)), (0.74, (214, 112, 122)), (1.0, (255, 186, 118))],
        "sun": (255, 236, 170), "glow": (255, 170, 110),
        "cloud": (255, 170, 160),
        "ridges": [(168, 104, 146), (112, 70, 122), (70, 46, 96), (40, 28, 64)],
        "water": (60, 40, 90), "trees": (22, 16, 38), "stars": 0,
    },
    "day": {
        "sky": [(0.0, (52, 110, 186)), (0.6, (128, 180, 228)), (1.0, (214, 232, 244))],
        "sun": (255, 252, 236), "glow": (255, 244, 210),
        "cloud": (255, 255, 255),
        "ridges": [(150, 176, 206), (96, 138, 160), (58, 104, 104), (30, 70, 58)],
        "water": (40, 90, 120), "trees": (18, 46, 36), "stars": 0,
    },
    "dawn": {
        "sky": [(0.0, (18, 48, 78)), (0.5, (52, 116, 138)), (0.82, (198, 186, 150)), (1.0, (255, 204, 132))],
        "sun": (255, 240, 190), "glow": (255, 200, 120),
        "cloud": (255, 214, 170),
        "ridges": [(112, 150, 160), (68, 108, 124), (38, 74, 92), (18, 44, 58)],
        "water": (24, 70, 88), "trees": (10, 30, 40), "stars": 0,
    },
    "night": {
        "sky": [(0.0, (8, 12, 30)), (0.55, (22, 34, 72)), (1.0, (58, 70, 120))],
        "sun": (236, 240, 255), "glow": (150, 170, 230),
        "cloud": (120, 130, 180),
        "ridges": [(60, 70, 120), (40, 48, 92), (24, 30, 64), (12, 16, 38)],
        "water": (14, 20, 48), "trees": (6, 8, 20), "stars": 140,
    },
}


def noise1d(n, seed, base=3, octaves=6, rough=0.5, ridged=False):
    """Smooth value noise in about -1..1, sampled at n points."""
    rng = np.random.default_rng(seed)
    out = np.zeros(n, np.float64)
    amp, total = 1.0, 0.0
    t = np.linspace(0.0, 1.0, n)
    for o in range(octaves):
        cells = base * 2 ** o
        ctrl = rng.uniform(-1.0, 1.0, cells + 2)
        pos = t * cells
        i = np.floor(pos).astype(int)
        f = pos - i
        f = f * f * (3 - 2 * f)
        v = ctrl[i] * (1 - f) + ctrl[i + 1] * f
        if ridged:
            v = 1.0 - 2.0 * np.abs(v)
        out += v * amp
        total += amp
        amp *= rough
    return out / total


def ridge(w, base_y, height, seed, rough=0.5, ridged=True, bottom=None):
    n = max(64, w // 3)
    prof = noise1d(n, seed, base=2, octaves=7, rough=rough, ridged=ridged)
    prof = (prof - prof.min()) / (np.ptp(prof) or 1.0)
    xs = np.linspace(-4, w + 4, n)
    pts = [(x, base_y - p * height) for x, p in zip(xs, prof)]
    bottom = base_y + 4 if bottom is None else bottom
    return pts + [(w + 4, bottom), (-4, bottom)]


def pine(cx, base, h, lean=0.0):
    """One fir tree as a polygon: tiers narrowing to the top."""
    tiers = 6
    half = h * 0.2
    left, right = [], []
    for i in range(tiers):
        t0 = i / tiers
        y = base - h * (0.12 + 0.88 * t0)
        w = half * (1.0 - t0 * 0.85)
        left.append((cx - w + lean * t0 * h, y))
        left.append((cx - w * 0.42 + lean * (t0 + 0.1) * h, y - h * 0.06))
        right.append((cx + w + lean * t0 * h, y))
        right.append((cx + w * 0.42 + lean * (t0 + 0.1) * h, y - h * 0.06))
    top = (cx + lean * h, base - h)
    trunk = [(cx + h * 0.015, base - h * 0.12), (cx + h * 0.015, base), (cx - h * 0.015, base),
             (cx - h * 0.015, base - h * 0.12)]
    return left + [top] + right[::-1] + trunk


def landscape(w, h, palette="dusk", seed=1, horizon=0.64, sun=(0.68, 0.44), sun_r=0.055,
              trees="left", peak=0.34, sky_only=False):
    pal = PALETTES[palette]
    c = Canvas(w, h)
    hy = int(h * horizon)
    c.fill(linear((0, 0), (0, hy), pal["sky"]))
    rng = np.random.default_rng(seed)
    if pal["stars"]:
        for _ in range(pal["stars"]):
            x, y = rng.uniform(0, w), rng.uniform(0, hy * 0.8) ** 1.0
            r = rng.uniform(0.5, 1.6) * h / 700
            c.paint(ellipse(x, y, r), (255, 255, 255), opacity=rng.uniform(0.3, 0.9))
    sx, sy = w * sun[0], h * sun[1]
    c.glow(sx, sy, h * 0.32, pal["glow"], 0.55)
    c.glow(sx, sy, h * 0.10, pal["sun"], 0.7)
    c.paint(ellipse(sx, sy, h * sun_r), pal["sun"])
    for i in range(7):
        cx = rng.uniform(-0.1, 1.1) * w
        cy = rng.uniform(0.12, 0.48) * h
        rw, rh = rng.uniform(0.12, 0.3) * w, rng.uniform(0.012, 0.03) * h
        c.paint(ellipse(cx, cy, rw, rh), pal["cloud"], opacity=rng.uniform(0.18, 0.4), blur=h * 0.012)
    if sky_only:
        return c
    ridges = pal["ridges"]
    parts = {"ridges": None, "trees": None, "horizon": hy, "sun": (sx, sy)}
    c.parts = parts
    haze = pal["sky"][-1][1]
    for i, col in enumerate(ridges):
        depth = i / (len(ridges) - 1)
        base = hy + 2
        height = h * peak * (0.95 - 0.28 * depth) if i < len(ridges) - 1 else h * 0.07
        pts = ridge(w, base, height, seed * 31 + i, rough=0.52 + 0.05 * i, ridged=i < 3)
        top = min(p[1] for p in pts)
        light = mix(col, haze, 0.35 * (1 - depth))
        m = polygon(pts)
        c.paint(m, linear((0, top), (0, base), [(0.0, light), (1.0, col)]))
        parts["ridges"] = m if parts["ridges"] is None else parts["ridges"].union(m)
        # Mist settles at the foot of every range but the nearest.
        if i < len(ridges) - 1:
            band = int(h * 0.07)
            a = np.linspace(0.0, 0.45, band, dtype=np.float32)[:, None].repeat(w, axis=1)
            c.paint(Mask(0, base - band, a), haze)
    _reflect(c, hy, pal, sx, rng)
    if trees:
        parts["trees"] = _forest(c, w, h, hy, pal["trees"], trees, rng)
    return c


def _reflect(c, hy, pal, sx, rng):
    w, h = c.w, c.h
    depth = h - hy
    rows = np.arange(depth)
    src = np.clip(hy - 1 - rows, 0, hy - 1)
    # Ripples: each reflected row slides a little sideways.
    shift = (np.sin(rows * 0.9) * 1.5 + np.sin(rows * 0.23) * 3.0) * (rows / depth + 0.2)
    xs = np.arange(w)
    water = c.px[src][:, :, :].copy()
    for r in range(0, depth):
        water[r] = c.px[src[r], np.clip((xs + int(shift[r])), 0, w - 1)]
    fade = (0.78 - 0.35 * (rows / depth))[:, None, None]
    tint = rgb(pal["water"])[None, None, :]
    c.px[hy:] = water * fade + tint * (1 - fade)
    # Sun glitter on the water.
    for i in range(26):
        y = hy + depth * (i / 26.0) ** 1.6 * 0.9 + 3
        half = (0.02 + 0.12 * (1 - i / 26.0)) * w * rng.uniform(0.4, 1.0)
        c.paint(ellipse(sx + rng.uniform(-0.02, 0.02) * w, y, half, max(1.0, h * 0.002)),
                pal["sun"], opacity=0.5 * (1 - i / 30.0), mode="screen")
    # The far shore line.
    c.paint(Mask(0, hy - 1, np.ones((3, w), np.float32)), pal["ridges"][-1], opacity=0.8)


def _forest(c, w, h, hy, colour, side, rng):
    """A dark wooded bank rising from one side, with firs along its crest."""
    n = 120
    t = np.linspace(0.0, 1.0, n)
    s = min(h, w * 1.1)  # tree scale, so tall pictures keep slender firs
    crest = hy + (h - hy) * (0.14 + 1.4 * t ** 2.2) + noise1d(n, int(rng.integers(1 << 30)), octaves=4) * s * 0.015
    span = w * 0.42
    xs = t * span
    if side != "left":
        xs = w - xs
    bank = [(x, y) for x, y in zip(xs, crest)] + [(xs[-1], h + 10), (xs[0], h + 10)]
    bank += [((-10 if side == "left" else w + 10), h + 10), ((-10 if side == "left" else w + 10), crest[0])]
    forest = polygon(bank)
    for _ in range(11):
        f = rng.uniform(0.0, 0.55) ** 1.3
        i = min(int(f * n), n - 1)
        base = crest[i] + s * 0.01
        th = s * rng.uniform(0.2, 0.34) * (1.0 - f * 0.6)
        forest = forest.union(polygon(pine(xs[i], base, th, lean=rng.uniform(-0.01, 0.01))))
    c.paint(forest, colour)
    return forest


# Looks a photo editor applies; each takes and returns an (h, w, 3) array in 0..1.

def luminance(px):
    return px[..., 0] * 0.299 + px[..., 1] * 0.587 + px[..., 2] * 0.114


def saturate(px, k):
    y = luminance(px)[..., None]
    return np.clip(y + (px - y) * k, 0, 1)


def contrast(px, k, pivot=0.5):
    return np.clip((px - pivot) * k + pivot, 0, 1)


def look(px, name):
    if name == "mono":
        y = luminance(px)[..., None]
        y = contrast(y, 1.25)
        return np.clip(y * rgb((255, 246, 232)) + 0.02, 0, 1)
    if name == "warm":
        return np.clip(px * rgb((255, 226, 190)) * 1.12 + rgb((20, 8, 0)), 0, 1)
    if name == "cool":
        return np.clip(saturate(px, 0.85) * rgb((200, 226, 255)) * 1.08, 0, 1)
    if name == "fade":
        return np.clip(saturate(px, 0.6) * 0.78 + rgb((42, 38, 44)), 0, 1)
    if name == "vivid":
        return contrast(saturate(px, 1.45), 1.12)
    if name == "teal":
        y = luminance(px)[..., None]
        shadows = rgb((20, 110, 120))[None, None, :]
        highs = rgb((255, 170, 90))[None, None, :]
        tone = shadows * (1 - y) + highs * y
        return np.clip(px * 0.62 + tone * 0.5 * (0.5 + 0.5 * np.abs(y - 0.5) * 2) - 0.06, 0, 1)
    if name == "raw":
        # Straight off the sensor: dark, flat and a little green.
        return np.clip(contrast(saturate(px, 0.55), 0.7, 0.2) * rgb((205, 215, 200)) * 0.7 + 0.03, 0, 1)
    if name == "flat":
        return np.clip(saturate(px, 0.45) * 0.72 + 0.16, 0, 1)
    return px


def vignette(c, strength=0.4, power=2.2):
    ys, xs = np.mgrid[0:c.h, 0:c.w].astype(np.float32)
    d = np.sqrt(((xs / c.w - 0.5) * 2) ** 2 + ((ys / c.h - 0.5) * 2) ** 2) / math.sqrt(2)
    c.px *= (1.0 - strength * d ** power)[..., None]
