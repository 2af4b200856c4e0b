"""Pieces of a photo editor's interface for the slides: glass panels, sliders, text-free
labels, tool glyphs, photo cards with shadows, rotated and tilted pictures."""

import math

import numpy as np
from PIL import Image

from brand import ACCENT, INK, PANEL
from paint import Canvas, Mask, ellipse, line, linear, polygon, rrect

GLASS = PANEL
HAIRLINE = (255, 255, 255)
LABEL = (214, 218, 226)


def shadow(c, m, depth=24, blur=36, opacity=0.55):
    c.paint(m.shifted(0, depth), (0, 0, 0), opacity=opacity, blur=blur)


def panel(c, x0, y0, x1, y1, r=30, opacity=0.94, lift=True):
    """A charcoal panel in the installer's own grey, with a thin light rim."""
    m = rrect(x0, y0, x1, y1, r)
    if lift:
        shadow(c, m, depth=20, blur=40, opacity=0.5)
    c.paint(m, linear((0, y0), (0, y1), [(0.0, (56, 60, 66)), (1.0, GLASS)]), opacity=opacity)
    c.paint(m.minus(rrect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, r - 2)), HAIRLINE, opacity=0.09)
    return m


def bar(c, x, y, w, h=14, colour=LABEL, opacity=0.5):
    """A label placeholder: the slides carry no words, so labels are soft rounded bars."""
    c.paint(rrect(x, y, x + w, y + h, h / 2), colour, opacity=opacity)


def slider(c, x, y, w, value, knob=15, track=7, fill=ACCENT):
    c.paint(rrect(x, y - track / 2, x + w, y + track / 2, track / 2), (255, 255, 255), opacity=0.16)
    kx = x + w * value
    c.paint(rrect(x, y - track / 2, kx, y + track / 2, track / 2), fill)
    k = ellipse(kx, y, knob)
    shadow(c, k, depth=3, blur=4, opacity=0.5)
    c.paint(k, (250, 250, 252))


def checker(w, h, cell=24, a=(236, 238, 242), b=(206, 210, 216)):
    ys, xs = np.mgrid[0:h, 0:w]
    odd = ((xs // cell + ys // cell) % 2).astype(bool)
    c = Canvas(w, h, a)
    c.px[odd] = np.asarray(b, np.float32) / 255.0
    return c


def card(c, photo, x, y, r=26, lift=True, border=0, border_colour=ACCENT, opacity=1.0):
    """Places a picture with rounded corners and a soft shadow; returns its mask."""
    m = rrect(x, y, x + photo.w, y + photo.h, r)
    if lift:
        shadow(c, m, depth=26, blur=42, opacity=0.55 * opacity)
    if border:
        ring = rrect(x - border, y - border, x + photo.w + border, y + photo.h + border, r + border)
        c.paint(ring, border_colour, opacity=opacity)
    local = np.zeros((photo.h, photo.w), np.float32)
    sub = m.a[y - m.y0:y - m.y0 + photo.h, x - m.x0:x - m.x0 + photo.w]
    local[:sub.shape[0], :sub.shape[1]] = sub
    c.place(photo, x, y, local, opacity)
    return m


def rgba_card(photo, r=26, border=0, border_colour=ACCENT):
    """The picture as an RGBA image with rounded corners (and an optional rim)."""
    w, h = photo.w + 2 * border, photo.h + 2 * border
    base = Canvas(w, h, border_colour)
    base.place(photo, border, border)
    m = rrect(0, 0, w, h, r + border)
    alpha = np.zeros((h, w), np.float32)
    alpha[:] = m.a[-m.y0:-m.y0 + h, -m.x0:-m.x0 + w]
    out = np.dstack([base.px, alpha])
    return Image.fromarray((out * 255 + 0.5).astype(np.uint8), "RGBA")


def composite(c, im, x, y, lift=True, depth=26, blur=40, opacity=0.55):
    """Puts an RGBA image on the canvas with its shadow; x, y is its top-left."""
    a = np.asarray(im, np.float32)[..., 3] / 255.0
    m = Mask(x, y, a)
    if lift:
        shadow(c, m, depth=depth, blur=blur, opacity=opacity)
    c.place(Canvas.from_array(np.asarray(im, np.float32)[..., :3] / 255.0), x, y, a)
    return m


def rotated(im, degrees):
    return im.rotate(degrees, resample=Image.BICUBIC, expand=True)


def _perspective_coeffs(src, dst):
    """Coefficients for Image.transform mapping output points dst back to input points src."""
    rows, rhs = [], []
    for (x, y), (u, v) in zip(dst, src):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        rhs += [u, v]
    return np.linalg.solve(np.array(rows, float), np.array(rhs, float)).tolist()


def warp(im, quad):
    """Maps an RGBA image onto the quadrilateral quad (tl, tr, br, bl); returns (image, x, y)."""
    xs, ys = [p[0] for p in quad], [p[1] for p in quad]
    x0, y0 = int(math.floor(min(xs))), int(math.floor(min(ys)))
    x1, y1 = int(math.ceil(max(xs))), int(math.ceil(max(ys)))
    w, h = im.size
    ss = 2
    dst = [((px - x0) * ss, (py - y0) * ss) for px, py in quad]
    coeffs = _perspective_coeffs([(0, 0), (w, 0), (w, h), (0, h)], dst)
    big = im.transform(((x1 - x0) * ss, (y1 - y0) * ss), Image.PERSPECTIVE, coeffs, Image.BICUBIC)
    return big.resize((x1 - x0, y1 - y0), Image.BOX), x0, y0


# Tool glyphs, each centred on (cx, cy) in a box of size s, stroked with width s * 0.08.

def glyph(name, cx, cy, s):
    k = s / 100.0
    wdt = 8 * k

    def P(x, y):
        return (cx + x * k, cy + y * k)

    if name == "crop":
        return line([P(-28, -44), P(-28, 28), P(44, 28)], wdt).union(
            line([P(-44, -28), P(28, -28), P(28, 44)], wdt))
    if name == "brush":
        m = line([P(34, -38), P(-2, 6)], wdt * 1.3)
        tip = polygon([P(-4, 0), P(8, 12), P(-6, 30), P(-32, 40), P(-20, 16)])
        return m.union(tip)
    if name == "wand":
        m = line([P(-36, 36), P(14, -14)], wdt * 1.3)
        return m.union(star(cx + 26 * k, cy - 26 * k, 22 * k)).union(star(cx - 14 * k, cy - 34 * k, 10 * k)) \
            .union(star(cx + 36 * k, cy + 12 * k, 9 * k))
    if name == "layers":
        m = None
        for dy in (22, 0, -22):
            d = [P(0, dy - 24), P(42, dy), P(0, dy + 24), P(-42, dy)]
            outline = line(d + [d[0]], wdt, caps=False)
            m = outline if m is None else m.minus(polygon(d)).union(outline)
        return m
    if name == "sliders":
        m = None
        for i, (y, x) in enumerate(((-28, 14), (0, -18), (28, 6))):
            part = line([P(-40, y), P(40, y)], wdt).union(ellipse(*P(x, y), 11 * k))
            m = part if m is None else m.union(part)
        return m
    if name == "text":
        return polygon([P(-36, -40), P(36, -40), P(36, -24), P(8, -24), P(8, 42), P(-8, 42), P(-8, -24),
                        P(-36, -24)])
    if name == "eye":
        upper = [P(-42 + 84 * t / 20, -30 * math.sin(math.pi * t / 20)) for t in range(21)]
        lower = [P(42 - 84 * t / 20, 30 * math.sin(math.pi * t / 20)) for t in range(21)]
        return line(upper + lower[1:], wdt, caps=False).union(ellipse(*P(0, 0), 13 * k))
    if name == "heal":
        band = rrect(cx - 44 * k, cy - 16 * k, cx + 44 * k, cy + 16 * k, 16 * k)
        return band.minus(rrect(cx - 14 * k, cy - 12 * k, cx + 14 * k, cy + 12 * k, 4 * k))
    if name == "sparkle":
        return star(cx, cy, 40 * k).union(star(cx + 32 * k, cy - 30 * k, 14 * k))
    raise ValueError(name)


def star(cx, cy, r):
    pts = []
    for i in range(8):
        a = math.radians(i * 45 - 90)
        rr = r if i % 2 == 0 else r * 0.28
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return polygon(pts)


def tile(c, cx, cy, size, name, active=False):
    """A rounded tool button with its glyph."""
    m = rrect(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, size * 0.26)
    if active:
        c.paint(m, ACCENT)
        c.paint(glyph(name, cx, cy, size * 0.5), INK)
    else:
        c.paint(m, (255, 255, 255), opacity=0.07)
        c.paint(glyph(name, cx, cy, size * 0.5), LABEL)
    return m


def backdrop(w, h, seed=0, tints=((112, 84, 200), (255, 170, 90)), spots=((0.78, 0.3), (0.2, 0.85))):
    """The deep brand backdrop: charcoal-indigo with two large blooms of colour."""
    c = Canvas(w, h)
    c.fill(linear((0, 0), (w * 0.3, h), [(0.0, (22, 24, 34)), (1.0, (34, 34, 52))]))
    for (fx, fy), col in zip(spots, tints):
        c.glow(fx * w, fy * h, h * 0.42, col, 0.42)
    return c


def colour_wheel(c, cx, cy, r, knob_angle, knob_dist):
    """A hue wheel (saturation grows outwards) with a knob pulled towards one hue."""
    size = int(2 * r + 8)
    x0, y0 = int(cx - size / 2), int(cy - size / 2)
    ys, xs = np.mgrid[y0:y0 + size, x0:x0 + size].astype(np.float32) + 0.5
    dx, dy = xs - cx, ys - cy
    hue = (np.degrees(np.arctan2(dy, dx)) + 360.0) % 360.0 / 60.0
    sat = np.clip(np.hypot(dx, dy) / r, 0, 1) ** 0.9
    k = np.stack([(5 + hue) % 6, (3 + hue) % 6, (1 + hue) % 6], axis=-1)
    col = 1.0 - 0.78 * sat[..., None] * np.clip(np.minimum(k, 4 - k), 0, 1)
    col = col * 0.8
    disc = ellipse(cx, cy, r)
    shadow(c, disc, depth=6, blur=10, opacity=0.5)
    wheel = Canvas.from_array(col)
    a = np.zeros((size, size), np.float32)
    a[disc.y0 - y0:disc.y0 - y0 + disc.h, disc.x0 - x0:disc.x0 - x0 + disc.w] = \
        disc.a[:size - (disc.y0 - y0), :size - (disc.x0 - x0)]
    c.place(wheel, x0, y0, a)
    c.paint(ellipse(cx, cy, r).minus(ellipse(cx, cy, r - 3)), (0, 0, 0), opacity=0.35)
    c.paint(line([(cx - 10, cy), (cx + 10, cy)], 2), (0, 0, 0), opacity=0.4)
    c.paint(line([(cx, cy - 10), (cx, cy + 10)], 2), (0, 0, 0), opacity=0.4)
    kx = cx + math.cos(math.radians(knob_angle)) * r * knob_dist
    ky = cy + math.sin(math.radians(knob_angle)) * r * knob_dist
    ring = ellipse(kx, ky, 15).minus(ellipse(kx, ky, 9))
    shadow(c, ring, depth=2, blur=3, opacity=0.6)
    c.paint(ring, (255, 255, 255))


def split_handle(c, x, y0, y1, cy):
    """The divider of a before/after view with its round grip."""
    c.paint(Mask(int(x) - 2, int(y0), np.ones((int(y1 - y0), 4), np.float32)), (255, 255, 255))
    grip = ellipse(x, cy, 44)
    shadow(c, grip, depth=6, blur=10, opacity=0.5)
    c.paint(grip, (255, 255, 255))
    for s in (-1, 1):
        tri = polygon([(x + s * 12, cy - 13), (x + s * 28, cy), (x + s * 12, cy + 13)])
        c.paint(tri, INK)
