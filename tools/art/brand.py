"""The Pilvo mark (a soft cloud with a lens iris in its crown), the word mark and every
small picture built from them: window icon, dialog icon, logo, close glyph, spinner."""

import math

import numpy as np

from paint import FONT_WORDMARK, Mask, RgbaCanvas, ellipse, line, linear, polygon, shape, text

PANEL = (48, 51, 55)
ACCENT = (255, 224, 80)
ACCENT_DEEP = (246, 186, 58)
ACCENT_LIGHT = (255, 238, 150)
WHITE = (255, 255, 255)
INK = (30, 32, 36)

# The cloud in a unit box one wide and 0.64 high: a pill-shaped base and three lobes.
_BASE = (0.04, 0.38, 0.96, 0.64)
_LOBES = ((0.27, 0.40, 0.16), (0.54, 0.31, 0.25), (0.78, 0.45, 0.14))
_LENS = (0.54, 0.33, 0.145)
MARK_HEIGHT = 0.64


def _hexagon(cx, cy, r, rot):
    return [(cx + r * math.cos(math.radians(rot + 60 * i)), cy + r * math.sin(math.radians(rot + 60 * i)))
            for i in range(6)]


def cloud_masks(x, y, size, iris=True):
    """Masks of the mark at (x, y) with the given width: (body, lens opening).

    The body already has the lens cut out; the opening is where the iris shows."""
    def u(px, py):
        return x + px * size, y + py * size

    def body(p):
        b = _BASE
        p.rrect(*u(b[0], b[1]), *u(b[2], b[3]), (b[3] - b[1]) / 2 * size)
        for cx, cy, r in _LOBES:
            p.ellipse(*u(cx, cy), r * size)

    cloud = shape((x, y, x + size, y + MARK_HEIGHT * size), body)
    if not iris:
        return cloud, None
    lx, ly = u(_LENS[0], _LENS[1])
    lr = _LENS[2] * size
    opening = ellipse(lx, ly, lr)
    # Six blades: each edge of a small hexagon runs on to the rim of the lens.
    hexr = lr * 0.42
    pts = _hexagon(lx, ly, hexr, -90)
    gap = max(lr * 0.11, 0.9)
    hole = polygon(pts)
    for i in range(6):
        a, b = pts[i], pts[(i + 1) % 6]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy)
        far = (b[0] + dx / n * lr * 2.0, b[1] + dy / n * lr * 2.0)
        hole = hole.union(line([a, far], gap, caps=False))
    blades = opening.minus(hole)
    ring = ellipse(lx, ly, lr + max(size * 0.018, 0.8))
    return cloud.minus(ring), opening.minus(blades)


def paint_mark(c, x, y, size, body_paint=None, iris=True, shadow=0.0):
    """Paints the yellow cloud; the iris opening is left clear (transparent on icons)."""
    body, opening = cloud_masks(x, y, size, iris)
    if body_paint is None:
        body_paint = linear((x, y), (x, y + MARK_HEIGHT * size),
                            [(0.0, ACCENT_LIGHT), (0.45, ACCENT), (1.0, ACCENT_DEEP)])
    if shadow:
        c.paint(body.shifted(0, int(size * 0.03)), INK, opacity=shadow, blur=size * 0.04)
    c.paint(body, body_paint)
    if opening is not None:
        lx, ly, lr = x + _LENS[0] * size, y + _LENS[1] * size, _LENS[2] * size
        blades = ellipse(lx, ly, lr).minus(opening)
        c.paint(blades, linear((lx, ly - lr), (lx, ly + lr), [(0.0, ACCENT), (1.0, ACCENT_DEEP)]))
    return body


def _squircle_pts(cx, cy, r, n=5.0, steps=360):
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        ct, st = math.cos(t), math.sin(t)
        pts.append((cx + r * math.copysign(abs(ct) ** (2 / n), ct),
                    cy + r * math.copysign(abs(st) ** (2 / n), st)))
    return pts


def app_icon(size=512):
    c = RgbaCanvas(size, size)
    k = size / 512.0
    tile = polygon(_squircle_pts(size / 2, size / 2, 228 * k))
    c.paint(tile.shifted(0, int(8 * k)), (0, 0, 0), opacity=0.45, blur=10 * k)
    c.paint(tile, linear((0, 30 * k), (0, 480 * k), [(0.0, (72, 76, 84)), (1.0, (33, 35, 39))]))
    # A faint rim catches the light on the upper edge.
    inner = polygon(_squircle_pts(size / 2, size / 2 + 3 * k, 226 * k))
    c.paint(tile.minus(inner), (255, 255, 255), opacity=0.10)
    w = 384 * k
    x, y = (size - w) / 2, (size - w * MARK_HEIGHT) / 2 + 6 * k
    paint_mark(c, x, y, w, shadow=0.55)
    return c.image()


def dialog_icon(size=256):
    return app_icon(512).resize((size, size), resample=3)  # bicubic


def wordmark_mask(x, baseline, cap_height):
    # Cap height of the geometric face is about 0.72 of its em size.
    em = cap_height / 0.72
    return text(x, baseline, "Pilvo", FONT_WORDMARK, em, anchor="ls")


def logo(w=325, h=92):
    c = RgbaCanvas(w, h)
    mark_w = 118
    mx, my = 6, (h - mark_w * MARK_HEIGHT) / 2
    cap = 50
    baseline = h / 2 + cap / 2 + 2
    word = wordmark_mask(mx + mark_w + 20, baseline, cap)
    body, _ = cloud_masks(mx, my, mark_w)
    # A soft dark halo keeps the white word legible over bright skies.
    c.paint(word.union(body), INK, opacity=0.35, blur=4)
    paint_mark(c, mx, my, mark_w)
    c.paint(word, WHITE)
    return c.image()


def close_glyph(size=48):
    c = RgbaCanvas(size, size)
    k = size / 48.0
    a, b = 15 * k, 33 * k
    cross = line([(a, a), (b, b)], 3.6 * k).union(line([(a, b), (b, a)], 3.6 * k))
    c.paint(cross, INK, opacity=0.5, blur=2.0 * k)
    c.paint(cross, (238, 238, 240))
    return c.image()


def spinner_frames(size=24, count=4):
    """A comet arc that turns a quarter per frame; dark so it reads on the yellow button."""
    k = size / 24.0
    c = size / 2.0
    radius, half = 7.5 * k, 1.4 * k
    ys, xs = np.mgrid[0:size * 4, 0:size * 4].astype(np.float32) / 4.0 + 0.125
    dist = np.hypot(xs - c, ys - c)
    ring = np.clip(half + 0.125 - np.abs(dist - radius), 0.0, 1.0 / 4) * 4
    angle = np.degrees(np.arctan2(ys - c, xs - c))
    frames = []
    for i in range(count):
        head = -90.0 + 90.0 * i
        behind = np.mod(head - angle, 360.0)
        tail = np.clip(1.0 - behind / 230.0, 0.0, 1.0) ** 1.3
        # Round the head: a disc at the leading end.
        hx, hy = c + radius * math.cos(math.radians(head)), c + radius * math.sin(math.radians(head))
        cap = np.hypot(xs - hx, ys - hy) <= half
        a = np.maximum(ring * np.maximum(tail, 0.16), cap.astype(np.float32))
        a = a.reshape(size, 4, size, 4).mean(axis=(1, 3))
        canvas = RgbaCanvas(size, size)
        canvas.paint(Mask(0, 0, a.astype(np.float32)), INK)
        frames.append(canvas.image())
    return frames
