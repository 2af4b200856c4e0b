"""The fourteen carousel slides (2478 x 1395, shown at a third of their size).

Every slide keeps its four corners and its bottom band calm: the install page draws the logo
and the close glyph in the top corners, the caption box in a bottom corner (the left one, or
the right one for right-to-left languages) and the slide dots along the bottom."""

import numpy as np
from PIL import Image

import scenes
import ui
from brand import ACCENT, INK, paint_mark
from paint import (CJK_FACE, FONT_CJK_BOLD, FONT_SANS_BOLD, Canvas, Mask, ellipse, line, linear, local,
                   polygon, rrect, stroke, text)

W, H = 2478, 1395


def _calm_edges(c, top=0.55, bottom=0.6):
    """Darkens the top and bottom bands so the overlays stay readable on any picture."""
    band_t, band_b = int(H * 0.16), int(H * 0.24)
    a = np.linspace(top, 0.0, band_t, dtype=np.float32)[:, None].repeat(W, axis=1)
    c.paint(Mask(0, 0, a), (10, 10, 18))
    a = np.linspace(0.0, bottom, band_b, dtype=np.float32)[:, None].repeat(W, axis=1) ** 1.5
    c.paint(Mask(0, H - band_b, a), (10, 10, 18))


def _crop_frame(c, x0, y0, x1, y1):
    """Rule-of-thirds crop overlay with corner handles."""
    white = (255, 255, 255)
    outside = Mask(0, 0, np.ones((H, W), np.float32)).minus(rrect(x0, y0, x1, y1, 1))
    c.paint(outside, (0, 0, 0), opacity=0.38)
    c.paint(rrect(x0, y0, x1, y1, 1).minus(rrect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, 1)), white, opacity=0.9)
    for k in (1, 2):
        x = x0 + (x1 - x0) * k / 3
        y = y0 + (y1 - y0) * k / 3
        c.paint(line([(x, y0), (x, y1)], 2, caps=False), white, opacity=0.45)
        c.paint(line([(x0, y), (x1, y)], 2, caps=False), white, opacity=0.45)
    L, t = 70, 11
    for cx, cy, dx, dy in ((x0, y0, 1, 1), (x1, y0, -1, 1), (x1, y1, -1, -1), (x0, y1, 1, -1)):
        c.paint(line([(cx + dx * L, cy), (cx, cy), (cx, cy + dy * L)], t, caps=False), white)


def slide_welcome():
    """A dusk lake under a crop frame, with a floating tool bar: the editor at work."""
    c = scenes.landscape(W, H, "dusk", seed=11, horizon=0.66, sun=(0.6, 0.41), sun_r=0.045,
                         trees="left", peak=0.3)
    scenes.vignette(c, 0.35)
    _crop_frame(c, 560, 250, 2050, 1090)
    # Tool bar on the far side of the frame.
    x0, y0 = 2180, 300
    ui.panel(c, x0, y0, x0 + 150, y0 + 760, r=40)
    for i, name in enumerate(("crop", "brush", "wand", "layers", "sliders", "text")):
        ui.tile(c, x0 + 75, y0 + 80 + i * 120, 100, name, active=(i == 0))
    _calm_edges(c, top=0.45, bottom=0.45)
    return c


def _layer_images(w, h):
    """Sky, land and forest of one picture as separate RGBA layers, plus a tint layer."""
    kw = dict(palette="dusk", seed=5, horizon=0.62, sun=(0.7, 0.36), sun_r=0.05, peak=0.3)
    sky = scenes.landscape(w, h, sky_only=True, **kw)
    land = scenes.landscape(w, h, trees=None, **kw)
    full = scenes.landscape(w, h, trees="left", **kw)
    hy = land.parts["horizon"]
    land_a = local(land.parts["ridges"], 0, 0, w, h)
    land_a[hy:] = 1.0
    trees_a = local(full.parts["trees"], 0, 0, w, h)

    def rgba(canvas, a):
        return np.dstack([canvas.px, a])

    tint = Canvas(w, h)
    tint.fill(linear((0, 0), (w, h), [(0.0, (120, 90, 220)), (1.0, (255, 180, 90))]))
    layers = [rgba(sky, np.ones((h, w), np.float32)), rgba(land, land_a), rgba(full, trees_a),
              rgba(tint, np.full((h, w), 0.28, np.float32))]
    return [Image.fromarray((np.clip(l, 0, 1) * 255 + 0.5).astype(np.uint8), "RGBA") for l in layers], full


SELECTED_LAYER = 1


def slide_layers():
    c = ui.backdrop(W, H, seed=2)
    lw, lh = 760, 760
    images, full = _layer_images(lw, lh)
    quads = []
    n = len(images)
    for i, im in enumerate(images):
        # Sheets stand upright, turned away to the right, the bottom layer furthest back.
        x = 960 - i * 215
        cy = 690 + (i - n / 2) * 18
        half, far, depth = 335.0, 262.0, 640.0
        quad = [(x, cy - half), (x + depth, cy - far), (x + depth, cy + far), (x, cy + half)]
        quads.append(quad)
        rim = ui.rgba_card(Canvas.from_array(np.asarray(im, np.float32)[..., :3] / 255.0), r=18)
        a = np.minimum(np.asarray(rim, np.float32)[..., 3], np.asarray(im, np.float32)[..., 3])
        sheet = np.dstack([np.asarray(im, np.float32)[..., :3], a]).astype(np.uint8)
        warped, wx, wy = ui.warp(Image.fromarray(sheet, "RGBA"), quad)
        ui.composite(c, warped, wx, wy, depth=30, blur=40, opacity=0.5 if i == 0 else 0.3)
        if i == SELECTED_LAYER:
            c.paint(line(quad + [quad[0]], 6, caps=False), ACCENT)
        else:
            c.paint(line(quad + [quad[0]], 3, caps=False), (255, 255, 255), opacity=0.25)
    # Guides from corner to corner of the stack.
    for k in (0, 3):
        for i in range(len(quads) - 1):
            a, b = quads[i][k], quads[i + 1][k]
            for s in range(0, 10, 2):
                p0 = (a[0] + (b[0] - a[0]) * s / 10, a[1] + (b[1] - a[1]) * s / 10)
                p1 = (a[0] + (b[0] - a[0]) * (s + 1) / 10, a[1] + (b[1] - a[1]) * (s + 1) / 10)
                c.paint(line([p0, p1], 3), (255, 255, 255), opacity=0.3)
    _layers_panel(c, 1700, 250, images, full)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def _layers_panel(c, x0, y0, images, full):
    pw, row = 620, 150
    rows = 4
    ph = 110 + rows * row + 90
    ui.panel(c, x0, y0, x0 + pw, y0 + ph, r=34)
    ui.bar(c, x0 + 44, y0 + 48, 170, 18, opacity=0.7)
    for k in range(2):
        c.paint(ellipse(x0 + pw - 60 - k * 44, y0 + 57, 8), (255, 255, 255), opacity=0.35)
    for i in range(rows):
        layer = images[rows - 1 - i]
        y = y0 + 110 + i * row
        selected = (rows - 1 - i) == SELECTED_LAYER
        if selected:
            c.paint(rrect(x0 + 16, y + 6, x0 + pw - 16, y + row - 6, 20), ACCENT, opacity=0.16)
            c.paint(rrect(x0 + 16, y + 6, x0 + 24, y + row - 6, 4), ACCENT)
        c.paint(ui.glyph("eye", x0 + 70, y + row / 2, 48), ui.LABEL, opacity=0.85)
        thumb_w, thumb_h = 150, 94
        tx, ty = x0 + 118, int(y + (row - thumb_h) / 2)
        ch = ui.checker(thumb_w, thumb_h, cell=12, a=(92, 96, 104), b=(70, 74, 80))
        th = np.asarray(layer.resize((thumb_w, thumb_h), Image.LANCZOS), np.float32) / 255.0
        ch.place(Canvas.from_array(th[..., :3]), 0, 0, th[..., 3])
        ui.card(c, ch, tx, ty, r=10, lift=False)
        ui.bar(c, tx + thumb_w + 34, y + row / 2 - 18, [210, 160, 190, 130][i], 16,
               opacity=0.85 if selected else 0.55)
        ui.bar(c, tx + thumb_w + 34, y + row / 2 + 10, [120, 90, 140, 100][i], 12, opacity=0.25)
        if i < rows - 1:
            c.paint(Mask(x0 + 30, y + row, np.ones((2, pw - 60), np.float32)), (255, 255, 255), opacity=0.06)
    fy = y0 + ph - 52
    for k, name in enumerate(("layers", "sliders", "brush")):
        c.paint(ui.glyph(name, x0 + 70 + k * 80, fy, 40), ui.LABEL, opacity=0.7)
    ui.tile(c, x0 + pw - 70, fy, 64, "text", active=True)


def slide_grading():
    c = ui.backdrop(W, H, tints=((40, 150, 170), (255, 150, 80)), spots=((0.85, 0.2), (0.12, 0.9)))
    px0, py0, pw, ph = 170, 210, 1340, 880
    photo = scenes.landscape(pw, ph, "dusk", seed=23, horizon=0.6, sun=(0.34, 0.36), sun_r=0.045,
                             trees="right", peak=0.3)
    split = int(pw * 0.46)
    graded = photo.px.copy()
    graded[:, :split] = scenes.look(photo.px[:, :split], "flat")
    graded[:, split:] = scenes.look(photo.px[:, split:], "teal")
    ui.card(c, Canvas.from_array(graded), px0, py0)
    ui.split_handle(c, px0 + split, py0, py0 + ph, py0 + ph * 0.52)
    # Grading panel: three wheels, then a tone curve over the histogram.
    x0, y0, x1, y1 = 1640, 210, 2300, 1090
    ui.panel(c, x0, y0, x1, y1, r=34)
    ui.bar(c, x0 + 44, y0 + 48, 200, 18, opacity=0.7)
    for i, (ang, dist) in enumerate(((200, 0.55), (150, 0.2), (25, 0.6))):
        cx = x0 + 120 + i * 210
        ui.colour_wheel(c, cx, y0 + 230, 88, ang, dist)
        ui.bar(c, cx - 45, y0 + 345, 90, 12, opacity=0.45)
    for i, v in enumerate((0.62, 0.4)):
        ui.bar(c, x0 + 44, y0 + 420 + i * 76, 120, 12, opacity=0.45)
        ui.slider(c, x0 + 220, y0 + 426 + i * 76, 380, v)
    gx0, gy0, gx1, gy1 = x0 + 44, y0 + 580, x1 - 44, y1 - 44
    c.paint(rrect(gx0, gy0, gx1, gy1, 16), (0, 0, 0), opacity=0.25)
    _histogram(c, graded, gx0 + 10, gy0 + 10, gx1 - 10, gy1 - 4)
    pts = []
    for k in range(41):
        t = k / 40
        v = t + 0.12 * np.sin(np.pi * t) * (0.5 - t) * -2.2
        pts.append((gx0 + 10 + (gx1 - gx0 - 20) * t, gy1 - 10 - (gy1 - gy0 - 20) * v))
    c.paint(line(pts, 5), (255, 255, 255), opacity=0.9)
    for k in (10, 30):
        c.paint(ellipse(*pts[k], 11), (255, 255, 255))
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def _histogram(c, px, x0, y0, x1, y1):
    w, h = int(x1 - x0), int(y1 - y0)
    cols = ((255, 90, 90), (90, 220, 120), (90, 150, 255))
    for ch, col in enumerate(cols):
        counts, _ = np.histogram(px[..., ch], bins=w, range=(0, 1))
        counts = np.convolve(counts, np.ones(31) / 31, mode="same")
        heights = counts / (counts.max() or 1) * h * 0.9
        ys = np.arange(h)[:, None]
        a = (ys >= h - heights[None, :]).astype(np.float32)
        c.paint(Mask(int(x0), int(y0), a), col, opacity=0.35, mode="screen")


def _pylon(x, base, h):
    """A lattice power pylon as one mask; returns it with the points its wires hang from."""
    k = h / 100.0
    wdt = max(2.0, 1.1 * k)

    def P(px, py):
        return (x + px * k, base - py * k)

    legs = [P(-14, 0), P(-4, 86), P(4, 86), P(14, 0)]
    m = line([legs[0], legs[1]], wdt * 1.6).union(line([legs[3], legs[2]], wdt * 1.6))
    m = m.union(line([P(-4, 86), P(0, 100), P(4, 86)], wdt * 1.4))
    levels = [0, 18, 34, 48, 60, 70, 78, 86]
    for a, b in zip(levels, levels[1:]):
        wa, wb = 14 - 10 * a / 86, 14 - 10 * b / 86
        m = m.union(line([P(-wa, a), P(wb, b)], wdt)).union(line([P(wa, a), P(-wb, b)], wdt))
        m = m.union(line([P(-wb, b), P(wb, b)], wdt))
    anchors = []
    for y, span in ((70, 30), (84, 22)):
        m = m.union(line([P(-span, y), P(span, y)], wdt * 1.4))
        m = m.union(line([P(-span, y), P(-4, y + 6)], wdt)).union(line([P(span, y), P(4, y + 6)], wdt))
        anchors += [P(-span, y - 3), P(span, y - 3)]
    return m, anchors


def slide_retouch():
    c = ui.backdrop(W, H, tints=((90, 120, 230), (120, 220, 170)), spots=((0.82, 0.22), (0.15, 0.85)))
    px0, py0, pw, ph = 170, 190, 2140, 900
    photo = scenes.landscape(pw, ph, "day", seed=8, horizon=0.58, sun=(0.8, 0.22), sun_r=0.04,
                             lake=True, trees="right", peak=0.34)
    split = int(pw * 0.5)
    before = photo.copy()
    hy = photo.parts["horizon"]
    pylon, anchors = _pylon(pw * 0.27, hy + ph * 0.16, ph * 0.62)
    before.paint(pylon, (54, 58, 66))
    for ax, ay in anchors:
        for x_end, sag in ((-10, 70), (split + 40, 120)):
            pts = [(ax + (x_end - ax) * t / 40, ay + sag * 4 * (t / 40) * (1 - t / 40) + (t / 40) * 60)
                   for t in range(41)]
            before.paint(line(pts, 3), (40, 44, 52), opacity=0.9)
    rng = np.random.default_rng(4)
    for _ in range(6):
        before.paint(ellipse(rng.uniform(0.05, 0.45) * pw, rng.uniform(0.06, 0.4) * ph, rng.uniform(6, 12)),
                     (60, 70, 90), opacity=0.35, blur=3)
    # The retouch brush is half way across the pylon.
    path = [(pw * 0.27 + 70 * np.sin(t / 2.2), ph * 0.1 + t * 13) for t in range(0, 28)]
    before.paint(stroke(path, 110), ACCENT, opacity=0.4)
    bx, by = path[-1]
    ring = ellipse(bx, by, 64).minus(ellipse(bx, by, 59))
    before.paint(ring, (255, 255, 255), opacity=0.95)
    view = photo.copy()
    view.px[:, :split] = before.px[:, :split]
    ui.card(c, view, px0, py0)
    ui.split_handle(c, px0 + split, py0, py0 + ph, py0 + ph * 0.5)
    # Floating tool bar inside the picture.
    tw = 5 * 104 + 40 + 300
    tx0, ty0 = int(px0 + pw * 0.5 - tw / 2), py0 + ph - 150
    ui.panel(c, tx0, ty0, tx0 + tw, ty0 + 110, r=55)
    for i, name in enumerate(("heal", "brush", "wand", "crop", "sliders")):
        ui.tile(c, tx0 + 70 + i * 104, ty0 + 55, 84, name, active=(i == 0))
    ui.slider(c, tx0 + 5 * 104 + 60, ty0 + 55, 240, 0.45)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def _person(cx, base, h):
    """A stylised head-and-shoulders portrait: (skin, hair, clothes, shade) masks."""
    k = h / 100.0

    def P(x, y):
        return (cx + x * k, base - y * k)

    head = ellipse(cx + 2 * k, base - 66 * k, 15 * k, 19 * k)
    neck = polygon([P(-5, 54), P(8, 54), P(8, 30), P(-5, 30)])
    shoulders = []
    for i in range(41):
        t = i / 40
        x = -46 + 92 * t
        y = 36 - 26 * (abs(x) / 46) ** 3.2
        shoulders.append(P(x, y))
    body = polygon(shoulders + [P(48, -2), P(-48, -2)])
    neckline = ellipse(cx + 1.5 * k, base - 37 * k, 11 * k, 9 * k)
    skin = head.union(neck.minus(body)).union(neckline.intersect(body))
    clothes = body.minus(neckline)
    hair = ellipse(cx + 0 * k, base - 72 * k, 17.5 * k, 16 * k).union(
        polygon([P(-17, 72), P(-15, 52), P(-8, 58), P(-4, 80)]))
    bun = ellipse(cx - 8 * k, base - 89 * k, 9 * k)
    hair = hair.union(bun).minus(ellipse(cx + 9 * k, base - 62 * k, 12 * k, 14 * k))
    shade = ellipse(cx + 16 * k, base - 64 * k, 10 * k, 22 * k)
    return skin, hair, clothes, shade


def slide_cutout():
    c = ui.backdrop(W, H, tints=((150, 90, 220), (70, 170, 230)), spots=((0.8, 0.25), (0.2, 0.85)))
    px0, py0, pw, ph = 170, 190, 1420, 900
    photo = scenes.landscape(pw, ph, "dawn", seed=31, horizon=0.62, sun=(0.25, 0.4), sun_r=0.04,
                             trees="left", peak=0.32)
    split = int(pw * 0.5)
    view = photo.copy()
    view.px[:, split:] = ui.checker(pw - split, ph, cell=30).px
    skin, hair, clothes, shade = _person(pw * 0.5, ph + 10, ph * 0.92)
    person = skin.union(hair).union(clothes)
    # Marching-ants outline where the background is gone.
    edge = person.blurred(3).minus(person)
    right = Mask(split, 0, np.ones((ph, pw - split), np.float32))
    view.paint(person.blurred(30).intersect(right), (0, 0, 0), opacity=0.25)
    view.paint(skin, linear((pw * 0.45, 0), (pw * 0.56, 0), [(0.0, (240, 196, 168)), (1.0, (214, 160, 132))]))
    view.paint(shade.intersect(skin), (180, 120, 100), opacity=0.35, blur=8)
    view.paint(clothes, linear((0, ph * 0.6), (0, ph), [(0.0, (236, 112, 92)), (1.0, (180, 70, 70))]))
    view.paint(hair, (58, 40, 46))
    view.paint(edge.intersect(right), (255, 255, 255), opacity=1.0)
    ui.card(c, view, px0, py0)
    ui.split_handle(c, px0 + split, py0, py0 + ph, py0 + ph * 0.84)
    # Side panel: the one-click action and new backgrounds to drop in.
    x0, y0, x1, y1 = 1700, 250, 2290, 1030
    ui.panel(c, x0, y0, x1, y1, r=34)
    btn = rrect(x0 + 44, y0 + 50, x1 - 44, y0 + 150, 50)
    c.paint(btn, ACCENT)
    c.paint(ui.glyph("sparkle", x0 + 110, y0 + 100, 64), INK)
    ui.bar(c, x0 + 160, y0 + 90, 240, 20, colour=INK, opacity=0.8)
    ui.bar(c, x0 + 44, y0 + 210, 160, 14, opacity=0.5)
    swatches = [scenes.landscape(230, 150, p, seed=s, trees=None, peak=0.3)
                for p, s in (("day", 3), ("dusk", 9), ("night", 4))]
    solid = Canvas(230, 150)
    solid.fill(linear((0, 0), (230, 150), [(0.0, (255, 224, 80)), (1.0, (246, 150, 70))]))
    swatches.append(solid)
    for i, sw in enumerate(swatches):
        sx = x0 + 44 + (i % 2) * 262
        sy = y0 + 260 + (i // 2) * 190
        ui.card(c, sw, sx, sy, r=16, lift=False, border=6 if i == 1 else 0)
    ui.bar(c, x0 + 44, y0 + 672, 150, 14, opacity=0.5)
    ui.slider(c, x0 + 44, y0 + 722, x1 - x0 - 88, 0.7)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def slide_filters():
    c = ui.backdrop(W, H, tints=((255, 140, 90), (120, 90, 220)), spots=((0.5, 0.15), (0.5, 0.95)))
    cw, ch = 560, 720
    base = scenes.landscape(cw, ch, "dusk", seed=42, horizon=0.6, sun=(0.55, 0.42), sun_r=0.05,
                            trees="right", peak=0.26)
    looks = ["mono", "cool", "vivid", "warm", "fade"]
    order = [0, 4, 1, 3, 2]  # paint the outer cards first, the chosen one last
    for i in order:
        photo = Canvas.from_array(scenes.look(base.px, looks[i]))
        chosen = i == 2
        im = ui.rgba_card(photo, r=22, border=10 if chosen else 0, border_colour=(255, 255, 255) if not chosen else ACCENT)
        if chosen:
            im = im.resize((int(im.width * 1.12), int(im.height * 1.12)), Image.LANCZOS)
        angle = (2 - i) * 9.0
        im = ui.rotated(im, angle)
        cx = W / 2 + (i - 2) * 360
        cy = 660 + abs(i - 2) * 40
        ui.composite(c, im, int(cx - im.width / 2), int(cy - im.height / 2), depth=30, blur=46, opacity=0.6)
    # A tick badge on the chosen look.
    bx, by = W / 2 + 290, 660 - 400
    badge = ellipse(bx, by, 50)
    ui.shadow(c, badge, depth=6, blur=10, opacity=0.5)
    c.paint(badge, ACCENT)
    c.paint(line([(bx - 22, by + 2), (bx - 6, by + 18), (bx + 24, by - 16)], 11), INK)
    _calm_edges(c, top=0.2, bottom=0.35)
    return c


# Slide 7 carries its headline in the reader's language.
HEADLINES = {
    "default": ("Bring your photos", "to life"),
    "es": ("Da vida", "a tus fotos"),
    "ja": ("写真に", "命を吹き込もう"),
    "ko": ("사진에", "생명을 불어넣으세요"),
    "zh": ("讓您的照片", "栩栩如生"),
}
_HEADLINE_FACE = {"ja": "ja", "ko": "ko", "zh": "zh-Hant"}


def _collage(c):
    shots = [("day", 6, 9.0, (1830, 560)), ("night", 12, -7.0, (2010, 720)), ("dusk", 3, 3.0, (1700, 780))]
    for palette, seed, angle, (cx, cy) in shots:
        photo = scenes.landscape(640, 440, palette, seed=seed, horizon=0.62, sun=(0.6, 0.38), sun_r=0.05,
                                 trees="left" if seed % 2 else "right", peak=0.3)
        im = ui.rotated(ui.rgba_card(photo, r=18, border=12, border_colour=(250, 250, 250)), angle)
        ui.composite(c, im, int(cx - im.width / 2), int(cy - im.height / 2), depth=28, blur=40, opacity=0.6)


def slide_headline_background():
    c = ui.backdrop(W, H, tints=((110, 80, 210), (255, 170, 80)), spots=((0.75, 0.35), (0.1, 0.2)))
    _collage(c)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def slide_headline(lang, background):
    c = background.copy()
    lines = HEADLINES[lang]
    face = _HEADLINE_FACE.get(lang)
    x, size, lead = 170, 112 if face is None else 116, 150
    y0 = 680 - lead // 2
    for i, s in enumerate(lines):
        if face is None:
            m = text(x, y0 + i * lead, s, FONT_SANS_BOLD, size, anchor="ls")
        else:
            m = text(x, y0 + i * lead, s, FONT_CJK_BOLD, size, anchor="ls", index=CJK_FACE[face])
        c.paint(m.shifted(0, 6), (0, 0, 0), opacity=0.35, blur=10)
        c.paint(m, (255, 255, 255))
    c.paint(rrect(x, y0 + len(lines) * lead - 70, x + 150, y0 + len(lines) * lead - 54, 8), ACCENT)
    return c



def _device(c, x0, y0, x1, y1, bezel, radius, photo_kw):
    body = rrect(x0, y0, x1, y1, radius)
    ui.shadow(c, body, depth=30, blur=44, opacity=0.6)
    c.paint(body, linear((0, y0), (0, y1), [(0.0, (52, 55, 62)), (1.0, (24, 26, 30))]))
    c.paint(body.minus(rrect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, radius - 3)), (255, 255, 255), opacity=0.12)
    sw, sh = int(x1 - x0 - 2 * bezel), int(y1 - y0 - 2 * bezel)
    photo = scenes.landscape(sw, sh, **photo_kw)
    ui.card(c, photo, int(x0 + bezel), int(y0 + bezel), r=max(radius - bezel, 6), lift=False)


def slide_sync():
    c = ui.backdrop(W, H, tints=((80, 110, 230), (255, 190, 90)), spots=((0.5, 0.1), (0.85, 0.9)))
    kw = dict(palette="dusk", seed=77, horizon=0.62, sun=(0.62, 0.4), sun_r=0.05, trees="left", peak=0.3)
    # Cloud at the top, with dotted paths down to each device.
    mark_w = 330
    mx, my = W / 2 - mark_w / 2 - 60, 150
    targets = [(860, 430), (1760, 450), (2180, 640)]
    src = (W / 2 - 60, my + mark_w * 0.5)
    for tx, ty in targets:
        ctrl = ((src[0] + tx) / 2, src[1] + 20)
        pts = []
        for s in range(60):
            t = s / 59
            pts.append(((1 - t) ** 2 * src[0] + 2 * (1 - t) * t * ctrl[0] + t * t * tx,
                        (1 - t) ** 2 * src[1] + 2 * (1 - t) * t * ctrl[1] + t * t * ty))
        for s in range(0, 58, 4):
            c.paint(line(pts[s:s + 2], 7), ACCENT, opacity=0.75)
        c.paint(ellipse(tx, ty, 12), ACCENT)
    c.glow(W / 2 - 60, my + 100, 220, (255, 210, 100), 0.35)
    paint_mark(c, mx, my, mark_w, shadow=0.5)
    # Laptop: screen and keyboard deck.
    _device(c, 360, 440, 1360, 1010, 26, 28, kw)
    deck = rrect(240, 1010, 1480, 1048, 16)
    ui.shadow(c, deck, depth=20, blur=30, opacity=0.6)
    c.paint(deck, linear((0, 1010), (0, 1048), [(0.0, (120, 124, 132)), (1.0, (62, 65, 72))]))
    c.paint(rrect(760, 1010, 960, 1024, 7), (40, 42, 48), opacity=0.8)
    # Tablet and phone.
    _device(c, 1520, 460, 2000, 1080, 26, 40, dict(kw, seed=77))
    _device(c, 2070, 650, 2320, 1100, 18, 36, dict(kw, seed=77))
    _calm_edges(c, top=0.15, bottom=0.3)
    return c


def slide_explore():
    """Night lake under a calm, dark sky that carries the program's two-line headline."""
    c = scenes.landscape(W, H, "night", seed=19, horizon=0.76, sun=(0.5, 0.5), sun_r=0.03,
                         trees="right", peak=0.22)
    band = 560
    a = (np.linspace(1.0, 0.0, band, dtype=np.float32) ** 1.4 * 0.75)[:, None].repeat(W, axis=1)
    c.paint(Mask(0, 0, a), (6, 8, 20))
    names = ["crop", "layers", "brush", "wand", "sliders", "heal", "text"]
    n = len(names)
    for i, name in enumerate(names):
        t = (i - (n - 1) / 2) / ((n - 1) / 2)
        size = 190 - 40 * abs(t)
        cx = W / 2 + t * 900
        cy = 690 + 110 * t * t
        m = rrect(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, size * 0.26)
        active = name == "wand"
        if active:
            c.glow(cx, cy, 160, (255, 210, 90), 0.45)
        ui.shadow(c, m, depth=18, blur=26, opacity=0.6)
        if active:
            c.paint(m, ACCENT)
            c.paint(ui.glyph(name, cx, cy, size * 0.5), INK)
        else:
            c.paint(m, linear((0, cy - size / 2), (0, cy + size / 2), [(0.0, (62, 66, 74)), (1.0, (40, 43, 48))]),
                    opacity=0.92)
            c.paint(m.minus(rrect(cx - size / 2 + 2, cy - size / 2 + 2, cx + size / 2 - 2, cy + size / 2 - 2,
                                  size * 0.26 - 2)), (255, 255, 255), opacity=0.12)
            c.paint(ui.glyph(name, cx, cy, size * 0.5), ui.LABEL)
    _calm_edges(c, top=0.3, bottom=0.35)
    return c
