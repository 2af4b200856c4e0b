"""Small raster toolkit for the installer artwork: anti-aliased shapes as coverage masks,
gradient paints and a float RGB canvas to composite them on.

Shapes are drawn by Pillow at four times the size inside their own bounding box and reduced
with a box filter, which gives clean edges without paying for a supersampled full canvas.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SUPERSAMPLE = 4

FONT_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_CJK_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
# Face index inside the CJK collection: JP, KR, SC, TC.
CJK_FACE = {"ja": 0, "ko": 1, "zh-Hans": 2, "zh-Hant": 3}
# The word mark's geometric face; DejaVu stands in when the URW fonts are missing.
FONT_WORDMARK = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf"

_font_cache = {}


def font(path, size, index=0):
    key = (path, int(size), index)
    if key not in _font_cache:
        try:
            _font_cache[key] = ImageFont.truetype(path, int(size), index=index)
        except OSError:
            _font_cache[key] = ImageFont.truetype(FONT_SANS_BOLD, int(size))
    return _font_cache[key]


def rgb(c):
    """A 0-255 colour tuple as a float array in 0..1."""
    return np.asarray(c[:3], dtype=np.float32) / 255.0


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Mask:
    """Coverage in 0..1 of a shape whose top-left pixel sits at (x0, y0) on the canvas."""

    def __init__(self, x0, y0, a):
        self.x0, self.y0, self.a = int(x0), int(y0), a

    @property
    def w(self):
        return self.a.shape[1]

    @property
    def h(self):
        return self.a.shape[0]

    def blurred(self, radius):
        pad = int(radius * 3) + 2
        im = Image.fromarray(np.pad(self.a * 255.0, pad).astype(np.uint8), "L")
        im = im.filter(ImageFilter.GaussianBlur(radius))
        return Mask(self.x0 - pad, self.y0 - pad, np.asarray(im, np.float32) / 255.0)

    def shifted(self, dx, dy):
        return Mask(self.x0 + dx, self.y0 + dy, self.a)

    def _aligned(self, other):
        x0, y0 = min(self.x0, other.x0), min(self.y0, other.y0)
        x1 = max(self.x0 + self.w, other.x0 + other.w)
        y1 = max(self.y0 + self.h, other.y0 + other.h)
        out = []
        for m in (self, other):
            a = np.zeros((y1 - y0, x1 - x0), np.float32)
            a[m.y0 - y0:m.y0 - y0 + m.h, m.x0 - x0:m.x0 - x0 + m.w] = m.a
            out.append(a)
        return x0, y0, out[0], out[1]

    def union(self, other):
        x0, y0, a, b = self._aligned(other)
        return Mask(x0, y0, np.maximum(a, b))

    def minus(self, other):
        x0, y0, a, b = self._aligned(other)
        return Mask(x0, y0, a * (1.0 - b))

    def intersect(self, other):
        x0, y0, a, b = self._aligned(other)
        return Mask(x0, y0, a * b)


class Pen:
    """Draws in canvas coordinates onto a supersampled local bitmap."""

    def __init__(self, x0, y0, w, h, ss):
        self.x0, self.y0, self.ss = x0, y0, ss
        self.im = Image.new("L", (w * ss, h * ss), 0)
        self.d = ImageDraw.Draw(self.im)

    def p(self, x, y):
        return ((x - self.x0) * self.ss, (y - self.y0) * self.ss)

    def polygon(self, pts, fill=255):
        self.d.polygon([self.p(x, y) for x, y in pts], fill=fill)

    def ellipse(self, cx, cy, rx, ry=None, fill=255):
        ry = rx if ry is None else ry
        a, b = self.p(cx - rx, cy - ry), self.p(cx + rx, cy + ry)
        self.d.ellipse([a, b], fill=fill)

    def rrect(self, x0, y0, x1, y1, r, fill=255):
        self.d.rounded_rectangle([self.p(x0, y0), self.p(x1, y1)], radius=r * self.ss, fill=fill)

    def line(self, pts, width, fill=255, caps=True):
        sp = [self.p(x, y) for x, y in pts]
        self.d.line(sp, fill=fill, width=max(1, int(round(width * self.ss))), joint="curve")
        if caps:
            for x, y in (pts[0], pts[-1]):
                self.ellipse(x, y, width / 2.0, fill=fill)

    def text(self, x, y, s, path, size, anchor="la", fill=255, index=0):
        f = font(path, size * self.ss, index)
        self.d.text(self.p(x, y), s, font=f, anchor=anchor, fill=fill)


def shape(bbox, draw, ss=SUPERSAMPLE):
    """Coverage mask of whatever draw(pen) paints inside bbox (x0, y0, x1, y1)."""
    x0, y0 = int(math.floor(bbox[0])) - 2, int(math.floor(bbox[1])) - 2
    x1, y1 = int(math.ceil(bbox[2])) + 2, int(math.ceil(bbox[3])) + 2
    pen = Pen(x0, y0, x1 - x0, y1 - y0, ss)
    draw(pen)
    small = pen.im.resize((x1 - x0, y1 - y0), Image.BOX)
    return Mask(x0, y0, np.asarray(small, np.float32) / 255.0)


def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return shape((cx - rx, cy - ry, cx + rx, cy + ry), lambda p: p.ellipse(cx, cy, rx, ry))


def rrect(x0, y0, x1, y1, r):
    return shape((x0, y0, x1, y1), lambda p: p.rrect(x0, y0, x1, y1, r))


def polygon(pts):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return shape((min(xs), min(ys), max(xs), max(ys)), lambda p: p.polygon(pts))


def line(pts, width, caps=True):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    m = width
    return shape((min(xs) - m, min(ys) - m, max(xs) + m, max(ys) + m),
                 lambda p: p.line(pts, width, caps=caps))


def text(x, y, s, path, size, anchor="la", index=0):
    f = font(path, size, index)
    l, t, r, b = f.getbbox(s, anchor=anchor)
    return shape((x + l - 4, y + t - 4, x + r + 4, y + b + 4),
                 lambda p: p.text(x, y, s, path, size, anchor, index=index))


def text_width(s, path, size, index=0):
    l, _, r, _ = font(path, size, index).getbbox(s)
    return r - l


# Paints: a constant colour, or a function of pixel coordinates returning (h, w, 3) colours.

def linear(p0, p1, stops):
    """Gradient along p0 -> p1; stops are (t, colour) pairs with t rising from 0 to 1."""
    ts = np.array([s[0] for s in stops], np.float32)
    cs = np.array([rgb(s[1]) for s in stops], np.float32)
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    n2 = dx * dx + dy * dy or 1.0

    def paint(xs, ys):
        t = np.clip(((xs - p0[0]) * dx + (ys - p0[1]) * dy) / n2, 0.0, 1.0)
        return np.stack([np.interp(t, ts, cs[:, k]) for k in range(3)], axis=-1)

    return paint


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = np.empty((h, w, 3), np.float32)
        self.px[:] = rgb(fill)

    @staticmethod
    def from_array(px):
        c = Canvas(px.shape[1], px.shape[0])
        c.px = px.astype(np.float32).copy()
        return c

    def copy(self):
        return Canvas.from_array(self.px)

    def full(self):
        return Mask(0, 0, np.ones((self.h, self.w), np.float32))

    def _colours(self, paint, x0, y0, w, h):
        if callable(paint):
            ys, xs = np.mgrid[y0:y0 + h, x0:x0 + w].astype(np.float32)
            return paint(xs + 0.5, ys + 0.5)
        return rgb(paint)[None, None, :]

    def paint(self, m, paint, opacity=1.0, blur=0, mode="normal"):
        if blur:
            m = m.blurred(blur)
        x0, y0 = max(m.x0, 0), max(m.y0, 0)
        x1, y1 = min(m.x0 + m.w, self.w), min(m.y0 + m.h, self.h)
        if x1 <= x0 or y1 <= y0:
            return
        a = m.a[y0 - m.y0:y1 - m.y0, x0 - m.x0:x1 - m.x0][..., None] * opacity
        region = self.px[y0:y1, x0:x1]
        col = self._colours(paint, x0, y0, x1 - x0, y1 - y0)
        if mode == "normal":
            region += (col - region) * a
        elif mode == "add":
            region += col * a
        elif mode == "screen":
            region[:] = 1.0 - (1.0 - region) * (1.0 - col * a)
        elif mode == "multiply":
            region *= 1.0 - a + col * a
        np.clip(region, 0.0, 1.0, out=region)

    def fill(self, paint):
        self.paint(self.full(), paint)

    def glow(self, cx, cy, r, colour, strength=1.0, mode="screen"):
        """Soft light falling off as a Gaussian around (cx, cy)."""
        x0, y0 = int(max(cx - 3 * r, 0)), int(max(cy - 3 * r, 0))
        x1, y1 = int(min(cx + 3 * r, self.w)), int(min(cy + 3 * r, self.h))
        if x1 <= x0 or y1 <= y0:
            return
        ys, xs = np.mgrid[y0:y1, x0:x1].astype(np.float32)
        a = np.exp(-((xs - cx) ** 2 + (ys - cy) ** 2) / (2.0 * r * r)) * strength
        self.paint(Mask(x0, y0, a.astype(np.float32)), colour, mode=mode)

    def place(self, other, x, y, m=None, opacity=1.0):
        """Composites another canvas with its top-left at (x, y), clipped by mask m (local)."""
        a = np.ones((other.h, other.w), np.float32) if m is None else m
        mask = Mask(x, y, a)
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + other.w, self.w), min(y + other.h, self.h)
        if x1 <= x0 or y1 <= y0:
            return
        src = other.px[y0 - y:y1 - y, x0 - x:x1 - x]
        k = mask.a[y0 - y:y1 - y, x0 - x:x1 - x][..., None] * opacity
        region = self.px[y0:y1, x0:x1]
        region += (src - region) * k

    def image(self):
        return Image.fromarray((np.clip(self.px, 0, 1) * 255.0 + 0.5).astype(np.uint8), "RGB")


def local(m, x, y, w, h):
    """Mask m cut to the box (x, y, w, h) as a plain array, for Canvas.place."""
    out = np.zeros((h, w), np.float32)
    sx0, sy0 = max(m.x0, x), max(m.y0, y)
    sx1, sy1 = min(m.x0 + m.w, x + w), min(m.y0 + m.h, y + h)
    if sx1 > sx0 and sy1 > sy0:
        out[sy0 - y:sy1 - y, sx0 - x:sx1 - x] = m.a[sy0 - m.y0:sy1 - m.y0, sx0 - m.x0:sx1 - m.x0]
    return out


class RgbaCanvas(Canvas):
    """Transparent canvas for icons; colours are kept premultiplied by coverage."""

    def __init__(self, w, h):
        super().__init__(w, h)
        self.px[:] = 0.0
        self.alpha = np.zeros((h, w), np.float32)

    def _box(self, m):
        x0, y0 = max(m.x0, 0), max(m.y0, 0)
        x1, y1 = min(m.x0 + m.w, self.w), min(m.y0 + m.h, self.h)
        return x0, y0, x1, y1

    def paint(self, m, paint, opacity=1.0, blur=0, mode="normal"):
        if blur:
            m = m.blurred(blur)
        x0, y0, x1, y1 = self._box(m)
        if x1 <= x0 or y1 <= y0:
            return
        a = m.a[y0 - m.y0:y1 - m.y0, x0 - m.x0:x1 - m.x0] * opacity
        col = self._colours(paint, x0, y0, x1 - x0, y1 - y0)
        region = self.px[y0:y1, x0:x1]
        if mode == "add":
            region += col * a[..., None]
            np.minimum(region, self.alpha[y0:y1, x0:x1][..., None], out=region)
            return
        region *= 1.0 - a[..., None]
        region += col * a[..., None]
        al = self.alpha[y0:y1, x0:x1]
        al *= 1.0 - a
        al += a

    def image(self):
        al = np.clip(self.alpha, 0.0, 1.0)
        safe = np.where(al > 1e-6, al, 1.0)[..., None]
        col = np.clip(self.px / safe, 0.0, 1.0)
        out = np.zeros((self.h, self.w, 4), np.uint8)
        out[..., :3] = (col * 255.0 + 0.5).astype(np.uint8)
        out[..., 3] = (al * 255.0 + 0.5).astype(np.uint8)
        return Image.fromarray(out, "RGBA")


def stroke(pts, width):
    """A brush stroke: a round stamp dragged along the path (smooth at any width)."""
    dense = [pts[0]]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        n = max(1, int(math.hypot(x1 - x0, y1 - y0) / max(width / 10.0, 1.0)))
        dense += [(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n) for i in range(1, n + 1)]
    xs, ys = [p[0] for p in dense], [p[1] for p in dense]
    r = width / 2.0

    def draw(p):
        for x, y in dense:
            p.ellipse(x, y, r)

    return shape((min(xs) - r, min(ys) - r, max(xs) + r, max(ys) + r), draw)
