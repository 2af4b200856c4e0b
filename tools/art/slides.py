"""The fourteen carousel slides (2478 x 1395, shown at a third of their size).

Every slide keeps its four corners and its bottom band calm: the install page draws the logo
and the close glyph in the top corners, the caption box in a bottom corner (the left one, or
the right one for right-to-left languages) and the slide dots along the bottom.

Slides 1-8 illustrate, in order, the eight feature names of the translation table that the
install page writes under them: layers and masks, AI background removal, portrait retouching,
filters and effects, colour correction, RAW editing, batch processing, collage templates.
Slide 9 sits under the page's two-line headline."""

import numpy as np
from PIL import Image

import scenes
import ui
from brand import ACCENT, INK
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


def _titled_panel(c, x0, y0, x1, y1, title_w=190):
    ui.panel(c, x0, y0, x1, y1, r=34)
    ui.bar(c, x0 + 44, y0 + 48, title_w, 18, opacity=0.7)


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
    _titled_panel(c, x0, y0, x0 + pw, y0 + ph, 170)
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
        thumb_w, thumb_h = 130, 94
        tx, ty = x0 + 118, int(y + (row - thumb_h) / 2)
        ch = ui.checker(thumb_w, thumb_h, cell=12, a=(92, 96, 104), b=(70, 74, 80))
        th = np.asarray(layer.resize((thumb_w, thumb_h), Image.LANCZOS), np.float32) / 255.0
        ch.place(Canvas.from_array(th[..., :3]), 0, 0, th[..., 3])
        ui.card(c, ch, tx, ty, r=10, lift=False)
        lx = tx + thumb_w + 34
        if selected:
            # The layer's mask beside it: white keeps, black hides.
            mask = Canvas.from_array(np.repeat(th[..., 3:4], 3, axis=2))
            ui.card(c, mask, tx + thumb_w + 16, ty, r=10, lift=False, border=4, border_colour=(255, 255, 255))
            lx += thumb_w + 16
        room = x0 + pw - 50 - lx
        ui.bar(c, lx, y + row / 2 - 18, min([210, 160, 190, 130][i], room), 16,
               opacity=0.85 if selected else 0.55)
        ui.bar(c, lx, y + row / 2 + 10, min([120, 90, 140, 100][i], room * 0.6), 12, opacity=0.25)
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
    _titled_panel(c, x0, y0, x1, y1, 200)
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


def _paint_person(c, pw, ph, skin, hair, clothes, shade, cloth):
    c.paint(skin, linear((pw * 0.45, 0), (pw * 0.56, 0), [(0.0, (240, 196, 168)), (1.0, (214, 160, 132))]))
    c.paint(shade.intersect(skin), (180, 120, 100), opacity=0.35, blur=8)
    deep = tuple(int(v * 0.72) for v in cloth)
    c.paint(clothes, linear((0, ph * 0.6), (0, ph), [(0.0, cloth), (1.0, deep)]))
    c.paint(hair, (58, 40, 46))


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
    _paint_person(view, pw, ph, skin, hair, clothes, shade, (236, 112, 92))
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


# Slide 7 (batch processing) carries its headline in the reader's language; every other
# language gets the picture alone, since the page's translated caption is drawn over it.
HEADLINES = {
    "default": (),
    "es": ("Edita cientos", "de fotos a la vez"),
    "ja": ("数百枚の写真を", "一括編集"),
    "ko": ("수백 장의 사진을", "한 번에 편집"),
    "zh": ("一次編輯", "數百張照片"),
}
_HEADLINE_FACE = {"ja": "ja", "ko": "ko", "zh": "zh-Hant"}


def slide_headline_background():
    c = ui.backdrop(W, H, tints=((110, 80, 210), (255, 170, 80)), spots=((0.75, 0.35), (0.1, 0.2)))
    _batch(c)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def slide_headline(lang, background):
    c = background.copy()
    lines = HEADLINES[lang]
    face = _HEADLINE_FACE.get(lang)
    x, size, lead = 170, 100 if face is None else 104, 140
    y0 = 680 - lead // 2
    for i, s in enumerate(lines):
        if face is None:
            m = text(x, y0 + i * lead, s, FONT_SANS_BOLD, size, anchor="ls")
        else:
            m = text(x, y0 + i * lead, s, FONT_CJK_BOLD, size, anchor="ls", index=CJK_FACE[face])
        c.paint(m.shifted(0, 6), (0, 0, 0), opacity=0.35, blur=10)
        c.paint(m, (255, 255, 255))
    if not lines:
        return c
    c.paint(rrect(x, y0 + len(lines) * lead - 70, x + 150, y0 + len(lines) * lead - 54, 8), ACCENT)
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


def slide_portrait():
    """A close portrait, half retouched: the brushed cheek is clear, the rest still blemished."""
    c = ui.backdrop(W, H, tints=((255, 140, 110), (140, 90, 220)), spots=((0.75, 0.3), (0.15, 0.85)))
    px0, py0, pw, ph = 170, 190, 1400, 900
    photo = Canvas(pw, ph)
    photo.fill(linear((0, 0), (pw, ph), [(0.0, (70, 96, 120)), (1.0, (36, 44, 66))]))
    rng = np.random.default_rng(12)
    for _ in range(18):
        # Out-of-focus lights behind the sitter.
        col = [(255, 206, 140), (255, 170, 150), (170, 210, 255)][int(rng.integers(3))]
        photo.paint(ellipse(rng.uniform(0, pw), rng.uniform(0, ph * 0.8), rng.uniform(30, 90)), col,
                    opacity=rng.uniform(0.12, 0.3), blur=6)
    cx = pw * 0.5
    skin, hair, clothes, shade = _person(cx, ph + 40, ph * 1.02)
    _paint_person(photo, pw, ph, skin, hair, clothes, shade, (70, 130, 150))
    k = ph * 1.02 / 100.0
    face_y = ph + 40 - 64 * k
    # Blemishes and redness on the side not yet brushed.
    for _ in range(11):
        bx = cx + rng.uniform(3, 13) * k
        by = face_y + rng.uniform(-8, 12) * k
        photo.paint(ellipse(bx, by, rng.uniform(3.5, 6.5)).intersect(skin), (190, 122, 106),
                    opacity=rng.uniform(0.35, 0.6))
    photo.paint(ellipse(cx + 9 * k, face_y + 4 * k, 6 * k, 4 * k).intersect(skin), (220, 120, 110),
                opacity=0.35, blur=18)
    # The brushed side glows a little.
    path = [(cx - 8 * k + 3 * k * np.sin(t / 2.0), face_y - 10 * k + t * 1.4 * k) for t in range(16)]
    photo.paint(stroke(path, 7 * k).intersect(skin), (255, 236, 220), opacity=0.22, blur=12)
    bx, by = cx + 1.5 * k, face_y + 8 * k
    photo.paint(ellipse(bx, by, 5 * k).minus(ellipse(bx, by, 5 * k - 5)), (255, 255, 255), opacity=0.95)
    photo.paint(ui.star(bx - 6 * k, by - 8 * k, 2.6 * k), (255, 255, 255))
    ui.card(c, photo, px0, py0)
    x0, y0, x1, y1 = 1700, 250, 2290, 1030
    _titled_panel(c, x0, y0, x1, y1, 210)
    rows = (("sparkle", 0.72), ("heal", 0.55), ("brush", 0.35), ("eye", 0.6), ("sliders", 0.45))
    for i, (name, v) in enumerate(rows):
        y = y0 + 170 + i * 128
        c.paint(ui.glyph(name, x0 + 80, y, 54), ui.LABEL, opacity=0.85)
        ui.bar(c, x0 + 130, y - 38, [150, 120, 170, 110, 140][i], 14, opacity=0.5)
        ui.slider(c, x0 + 130, y + 12, x1 - x0 - 180, v)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c


def slide_raw():
    """A dusk lake being developed from its flat raw state, with the light panel beside it."""
    c = scenes.landscape(W, H, "dusk", seed=11, horizon=0.66, sun=(0.5, 0.41), sun_r=0.045,
                         trees="left", peak=0.3)
    scenes.vignette(c, 0.3)
    developed = c.px.copy()
    raw = scenes.look(developed, "raw")
    edge0, edge1 = int(W * 0.3), int(W * 0.42)
    t = np.clip((np.arange(W, dtype=np.float32) - edge0) / (edge1 - edge0), 0, 1)[None, :, None]
    c.px = raw * (1 - t) + developed * t
    x0, y0, x1, y1 = 1690, 180, 2300, 1090
    ui.panel(c, x0, y0, x1, y1, r=34)
    badge = rrect(x0 + 44, y0 + 40, x0 + 190, y0 + 96, 28)
    c.paint(badge, ACCENT)
    c.paint(text(x0 + 117, y0 + 69, "RAW", FONT_SANS_BOLD, 34, anchor="mm"), INK)
    ui.bar(c, x0 + 216, y0 + 60, 180, 16, opacity=0.55)
    gx0, gy0, gx1, gy1 = x0 + 44, y0 + 126, x1 - 44, y0 + 340
    c.paint(rrect(gx0, gy0, gx1, gy1, 16), (0, 0, 0), opacity=0.25)
    _histogram(c, developed, gx0 + 10, gy0 + 10, gx1 - 10, gy1 - 4)
    for i, v in enumerate((0.62, 0.55, 0.3, 0.72, 0.58, 0.4)):
        y = y0 + 380 + i * 86
        ui.bar(c, x0 + 44, y, [150, 130, 170, 140, 110, 120][i], 14, opacity=0.5)
        ui.slider(c, x0 + 44, y + 52, x1 - x0 - 88, v)
    _calm_edges(c, top=0.45, bottom=0.45)
    return c


def _batch(c):
    """A grid of pictures taking the same look one after another."""
    x0, y0, x1, y1 = 1330, 270, 2300, 1080
    _titled_panel(c, x0, y0, x1, y1, 220)
    tw, th, gap = 270, 190, 30
    shots = [("dusk", 3), ("day", 6), ("night", 12), ("dawn", 31), ("day", 8), ("dusk", 23)]
    for i, (palette, seed) in enumerate(shots):
        col, row = i % 3, i // 3
        tx = x0 + 50 + col * (tw + gap)
        ty = y0 + 130 + row * (th + 110)
        photo = scenes.landscape(tw, th, palette, seed=seed, horizon=0.62, sun=(0.6, 0.38), sun_r=0.05,
                                 trees="left" if seed % 2 else "right", peak=0.3)
        done = i < 4
        photo.px = scenes.look(photo.px, "vivid" if done else "flat")
        ui.card(c, photo, tx, ty, r=14, lift=False)
        bx, by = tx + tw - 6, ty + 6
        if done:
            c.paint(ellipse(bx, by, 24), ACCENT)
            c.paint(line([(bx - 11, by + 1), (bx - 3, by + 9), (bx + 12, by - 8)], 6), INK)
        elif i == 4:
            c.paint(ellipse(bx, by, 24), (40, 43, 48))
            for a in range(0, 270, 6):
                r = np.radians(a - 90)
                c.paint(ellipse(bx + 14 * np.cos(r), by + 14 * np.sin(r), 3.2), ACCENT)
        ui.bar(c, tx, ty + th + 26, [170, 120, 150, 130, 160, 110][i], 12, opacity=0.4)
    ui.slider(c, x0 + 50, y1 - 70, x1 - x0 - 100, 0.7, knob=0)


def slide_collage():
    """A layout template filled with pictures, beside the strip of templates to choose from."""
    c = ui.backdrop(W, H, tints=((255, 170, 90), (90, 120, 230)), spots=((0.2, 0.2), (0.85, 0.85)))
    # Template strip.
    sx0, sy0, sx1, sy1 = 300, 240, 560, 1060
    ui.panel(c, sx0, sy0, sx1, sy1, r=30)
    layouts = [
        [(0, 0, 0.6, 1), (0.6, 0, 1, 0.5), (0.6, 0.5, 1, 1)],
        [(0, 0, 0.5, 0.5), (0.5, 0, 1, 0.5), (0, 0.5, 0.5, 1), (0.5, 0.5, 1, 1)],
        [(0, 0, 1, 0.6), (0, 0.6, 0.33, 1), (0.33, 0.6, 0.66, 1), (0.66, 0.6, 1, 1)],
        [(0, 0, 0.4, 1), (0.4, 0, 1, 1)],
        [(0, 0, 1, 0.5), (0, 0.5, 1, 1)],
    ]
    for i, cells in enumerate(layouts):
        tx0, ty0 = sx0 + 40, sy0 + 40 + i * 152
        tw, th = sx1 - sx0 - 80, 124
        chosen = i == 0
        if chosen:
            c.paint(rrect(tx0 - 10, ty0 - 10, tx0 + tw + 10, ty0 + th + 10, 18), ACCENT)
        for fx0, fy0, fx1, fy1 in cells:
            c.paint(rrect(tx0 + fx0 * tw + 4, ty0 + fy0 * th + 4, tx0 + fx1 * tw - 4, ty0 + fy1 * th - 4, 6),
                    (255, 255, 255), opacity=0.9 if chosen else 0.28)
    # The collage itself: the chosen template on a white sheet.
    cx0, cy0, cw, ch = 720, 190, 1480, 900
    sheet = rrect(cx0, cy0, cx0 + cw, cy0 + ch, 24)
    ui.shadow(c, sheet, depth=30, blur=46, opacity=0.6)
    c.paint(sheet, (246, 246, 248))
    pad = 30
    fills = [("dusk", 11, "left", (0.5, 0.4)), ("day", 6, "right", (0.7, 0.3)), ("night", 4, "right", (0.3, 0.45))]
    for (fx0, fy0, fx1, fy1), (palette, seed, trees, sun) in zip(layouts[0], fills):
        x = int(cx0 + pad + fx0 * (cw - 2 * pad) + (pad / 2 if fx0 > 0 else 0))
        y = int(cy0 + pad + fy0 * (ch - 2 * pad) + (pad / 2 if fy0 > 0 else 0))
        w = int((fx1 - fx0) * (cw - 2 * pad) - (pad / 2 if 0 < fx0 or fx1 < 1 else 0))
        h = int((fy1 - fy0) * (ch - 2 * pad) - (pad / 2 if 0 < fy0 or fy1 < 1 else 0))
        photo = scenes.landscape(w, h, palette, seed=seed, horizon=0.62, sun=sun, sun_r=0.05, trees=trees,
                                 peak=0.3)
        ui.card(c, photo, x, y, r=14, lift=False)
    _calm_edges(c, top=0.2, bottom=0.3)
    return c
