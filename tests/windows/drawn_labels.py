#!/usr/bin/env python3
"""The Arabic text of the drawn controls as the Windows program draws it under wine: every
label on a KvButton in a window laid out right to left, as the pages of a right-to-left
language are (tools/kv_label_render.cpp, one start for all), against Pango's rendering of the
same string in the same face and size, as the Linux program draws it: the letters in the same
order and joined the same way.

Each rendering is cut down to its ink, and two things are compared. The joined pieces: the
letters that join make one piece of ink, so a line whose letters do not join, or stand in the
wrong order, falls into more pieces. And the shape of the line: how much ink each twentieth of
its width holds, which a line drawn backwards holds in mirror image.
"""
import os
import subprocess
import tempfile
import unittest

from wine_desktop import PrivateDisplay, wait_for, windows_path

BUILD = os.environ["KV_WINDOWS_BUILD"]
SOURCE = os.environ["KV_SOURCE_DIR"]
RENDER = os.environ["KV_LABEL_RENDER"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
ARABIC = 13  # the table's column for Arabic
# The tool's rows (tools/kv_label_render.cpp).
ROW_HEIGHT = 48
WIDTH = 900

# What the drawn controls show: buttons (the pages' and the message boxes'), the setting
# page's drawn titles, the install page's captions and headline.
KEYS = ["Print", "Save", "I Agree", "Disagree", "Install", "Continue", "Exit", "Cancel", "OK",
        "Welcome to Pilvo", "Select the installation language for the software",
        "Installation Location", "Layers and Masks", "AI Background Removal",
        "Portrait Retouching", "Filters and Effects", "Color Correction", "RAW Photo Editing",
        "Batch Processing", "Collage Templates", "Explore countless features on your own.",
        "Unleash your creativity with Pilvo. The possibilities are infinite."]
# The language list shows each language by its own name.
LANGUAGE_NAME = "العربية"


def arabic_labels():
    table = {}
    with open(os.path.join(SOURCE, "resources", "lang", "lang.txt"), encoding="utf-8-sig") as f:
        for line in f:
            fields = line.rstrip("\r\n").split(",")
            if len(fields) > ARABIC:
                table[fields[0]] = fields[ARABIC]
    return [table[key] for key in KEYS] + [LANGUAGE_NAME]


def ink_of(width, height, dark):
    """The dark pixels, moved to their bounding box: (width, height, set of (x, y))."""
    if not dark:
        return 0, 0, set()
    left = min(x for x, _ in dark)
    top = min(y for _, y in dark)
    right = max(x for x, _ in dark)
    bottom = max(y for _, y in dark)
    return right - left + 1, bottom - top + 1, {(x - left, y - top) for x, y in dark}


def gray(path, box=None):
    """(width, height, bytes) of the image, or of box (x, y, width, height) in it."""
    crop = ["-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage"] if box else []
    data = subprocess.run(["convert", path] + crop + ["-colorspace", "Gray", "-depth", "8",
                                                      "gray:-"],
                          capture_output=True, check=True).stdout
    size = subprocess.run(["convert", path] + crop + ["-format", "%w %h", "info:"],
                          capture_output=True, text=True, check=True).stdout.split()
    return int(size[0]), int(size[1]), data


def ink(path, box=None, light_text=False):
    width, height, data = gray(path, box)
    dark = {(i % width, i // width) for i, value in enumerate(data)
            if (value >= 170 if light_text else value < 128)}
    return ink_of(width, height, dark)


def pieces(width, height, dark):
    """The pieces of ink (8-connected) big enough to be letters rather than dots and marks,
    left to right, as (left, right) in fractions of the line's width."""
    found, seen = [], set()
    for start in sorted(dark):
        if start in seen:
            continue
        seen.add(start)
        stack, cells = [start], []
        while stack:
            x, y = stack.pop()
            cells.append((x, y))
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    near = (x + dx, y + dy)
                    if near in dark and near not in seen:
                        seen.add(near)
                        stack.append(near)
        xs = [x for x, _ in cells]
        ys = [y for _, y in cells]
        found.append((len(cells), min(xs), max(xs), max(ys) - min(ys) + 1))
    # A dot or a mark is small and short; the smallest letters (alef, dal, reh) stand at
    # least a third of the line high.
    letters = [(left, right) for area, left, right, tall in found
               if tall >= height / 3 and area >= 12]
    return sorted((left / width, (right + 1) / width) for left, right in letters)


def profile(width, dark, bins=20):
    counts = [0] * bins
    for x, _ in dark:
        counts[min(bins - 1, x * bins // width)] += 1
    total = sum(counts) or 1
    return [c / total for c in counts]


def correlation(a, b):
    n = len(a)
    mean_a, mean_b = sum(a) / n, sum(b) / n
    cov = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    var_a = sum((x - mean_a) ** 2 for x in a)
    var_b = sum((y - mean_b) ** 2 for y in b)
    return cov / ((var_a * var_b) ** 0.5 or 1)


def differences(drawn, reference):
    """Why the drawn line differs from the reference (both from ink()), or None."""
    if not drawn[2]:
        return "nothing drawn"
    drawn_pieces = pieces(*drawn)
    reference_pieces = pieces(*reference)
    same = correlation(profile(drawn[0], drawn[2]), profile(reference[0], reference[2]))
    mirrored = correlation(profile(drawn[0], drawn[2])[::-1],
                           profile(reference[0], reference[2]))
    # Two letters Pango kerns into each other may stand apart here; one in five pieces may.
    if abs(len(drawn_pieces) - len(reference_pieces)) > len(reference_pieces) // 5:
        return "%d joined pieces, Pango draws %d" % (len(drawn_pieces), len(reference_pieces))
    if same < 0.8 or same <= mirrored:
        return "ink along the line correlates %.2f with Pango's (mirrored: %.2f)" % (
            same, mirrored)
    return None


class DrawnArabicLabels(unittest.TestCase):
    def test_every_arabic_label_is_drawn_in_order_and_joined_as_pango_draws_it(self):
        labels = arabic_labels()
        os.makedirs(os.path.join(BUILD, "test-tmp"), exist_ok=True)
        with tempfile.TemporaryDirectory(prefix="drawn-labels-",
                                         dir=os.path.join(BUILD, "test-tmp")) as folder:
            shot = os.path.join(folder, "labels.png")
            self.show_and_grab(labels, folder, shot)
            failures = []
            for n, label in enumerate(labels):
                reference = os.path.join(folder, "pango-%d.png" % n)
                subprocess.run(["pango-view", "--font=DejaVu Sans 24", "--dpi=96", "-q",
                                "--margin=16", "-o", reference, "--text", label], check=True)
                drawn = ink(shot, (0, n * ROW_HEIGHT, WIDTH, ROW_HEIGHT), light_text=True)
                why = differences(drawn, ink(reference))
                if why:
                    failures.append("%s: %s" % (label, why))
            self.assertEqual([], failures)

    def show_and_grab(self, labels, folder, shot):
        lines = os.path.join(folder, "labels.txt")
        with open(lines, "w", encoding="utf-8") as f:
            f.write("\n".join(labels) + "\n")
        done = os.path.join(folder, "done")
        display = PrivateDisplay()
        env = dict(os.environ, DISPLAY=display.name)
        tool = subprocess.Popen([WINE_RUN, RENDER, windows_path(lines), windows_path(done)],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def window():
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                        "^kv_label_render$"], capture_output=True, text=True,
                                       env=env).stdout.split()
                return found[0] if found else None
            shown = wait_for(window, 60)
            self.assertIsNotNone(shown, "the labels were not shown")
            last = [b""]

            def drawn_and_same():
                subprocess.run(["import", "-window", shown, shot], env=env, check=True,
                               timeout=30)
                with open(shot, "rb") as f:
                    image = f.read()
                same = image == last[0]
                last[0] = image
                return same and ink(shot, (0, 0, WIDTH, ROW_HEIGHT), light_text=True)[2]
            self.assertTrue(wait_for(drawn_and_same, 30, step=0.3), "the labels were not drawn")
        finally:
            open(done, "w").close()
            try:
                tool.wait(30)
            except subprocess.TimeoutExpired:
                tool.kill()
                tool.wait(10)
            display.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
