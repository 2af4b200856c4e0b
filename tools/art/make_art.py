#!/usr/bin/python3
"""Draws every picture the installer embeds and writes it under resources/images/.

The build does not run this; the pictures are committed. To draw them again (a minute or so):

    apt-get install -y python3-pil python3-numpy fonts-dejavu-core fonts-noto-cjk fonts-urw-base35
    /usr/bin/python3 tools/art/make_art.py              # from the repository root
    /usr/bin/python3 tools/art/make_art.py --preview build/art   # also writes small previews

Output is deterministic: every random choice comes from a fixed seed.
"""

import argparse
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import brand  # noqa: E402
import left  # noqa: E402
import slides  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
IMAGES = os.path.join(ROOT, "resources", "images")
BUDGET = 4 * 1024 * 1024
# The photographs are drawn larger than they are shown and shipped at twice their shown size,
# the largest the pages draw them; the program shrinks them for smaller scales.
JPEG_QUALITY = 82


def save_jpeg(canvas, path, shown):
    double = (2 * shown[0], 2 * shown[1])
    canvas.image().resize(double, Image.LANCZOS).save(path, "JPEG", quality=JPEG_QUALITY,
                                                        optimize=True, subsampling="4:2:0")


def save_png(image, path):
    image.save(path, "PNG", optimize=True)


def slide_set():
    """File name -> canvas, in slide order."""
    out = {}
    first = slides.slide_layers()
    out["slide1_ltr.jpg"] = first
    # Right-to-left readers get the same picture mirrored, so its calm corner follows the caption.
    out["slide1_rtl.jpg"] = slides.Canvas.from_array(first.px[:, ::-1])
    for n, draw in ((2, slides.slide_cutout), (3, slides.slide_portrait), (4, slides.slide_filters),
                    (5, slides.slide_grading), (6, slides.slide_raw)):
        out["slide%d.jpg" % n] = draw()
    background = slides.slide_headline_background()
    for suffix, lang in (("zh", "zh"), ("ja", "ja"), ("ko", "ko"), ("es", "es"), ("default", "default")):
        out["slide7_%s.jpg" % suffix] = slides.slide_headline(lang, background)
    out["slide8.jpg"] = slides.slide_collage()
    out["slide9.jpg"] = slides.slide_explore()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", help="folder for previews at the size they are shown")
    args = parser.parse_args()
    os.makedirs(os.path.join(IMAGES, "slides"), exist_ok=True)
    written = []

    def note(rel):
        written.append(rel)
        print("%-32s %8d bytes" % (rel, os.path.getsize(os.path.join(IMAGES, rel))), flush=True)

    small = {"app_icon.png": brand.app_icon(512), "dialog_icon.png": brand.dialog_icon(256),
             "close.png": brand.close_glyph(48), "logo.png": brand.logo(325, 92)}
    for i, frame in enumerate(brand.spinner_frames(24), start=1):
        small["spinner_%d.png" % i] = frame
    # Drawn at 20 pixels, the spinner needs its own pixels on scaled displays (1.5x is the 2x
    # frame shrunk when it is loaded); every other picture already has twice the pixels it is
    # shown at.
    for i, frame in enumerate(brand.spinner_frames(48), start=1):
        small["spinner_%d@2x.png" % i] = frame
    for name, image in small.items():
        save_png(image, os.path.join(IMAGES, name))
        note(name)
    picture = left.left_picture()
    save_jpeg(picture, os.path.join(IMAGES, "left.jpg"), (275, 576))
    note("left.jpg")
    previews = {"left.jpg": (picture, (275, 576))}
    for name, canvas in slide_set().items():
        save_jpeg(canvas, os.path.join(IMAGES, "slides", name), (826, 465))
        note("slides/" + name)
        previews["slides/" + name] = (canvas, (826, 465))
    total = sum(os.path.getsize(os.path.join(IMAGES, rel)) for rel in written)
    print("total %d bytes (%.2f MiB) of %d MiB allowed" % (total, total / 1048576.0, BUDGET // 1048576))
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        for rel, (canvas, size) in previews.items():
            name = rel.replace("/", "_").replace(".jpg", ".png")
            canvas.image().resize(size, Image.LANCZOS).save(os.path.join(args.preview, name))
    if total >= BUDGET:
        print("the pictures exceed their budget: lower JPEG_QUALITY", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
