#!/usr/bin/env python3
"""What a screen reader hears of the three pages on Windows: the real PilvoInstaller.exe under
wine on a private X server, driven with the pointer through xdotool at the places its MSAA
objects give, against the local vendor on loopback. On each page a small client
(tools/kv_msaa_tree.cpp) walks the program's MSAA tree in the same wine prefix, and listens to
what the program announces. One program start per language walks all three pages.

Run by CTest from the Windows build tree (label windows)."""
import csv
import json
import os
import re
import subprocess
import tempfile
import unittest

from wine_desktop import wait_for, windows_path
from wine_vendor import VendorCase, address_step, answer_step

BUILD = os.environ["KV_WINDOWS_BUILD"]
SOURCE = os.environ["KV_SOURCE_DIR"]
SIGNED = os.environ["KV_SIGNED_DEMO_DIR"]
MSAA_TREE = os.environ["KV_MSAA_TREE"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
INSTALLER = os.path.join(BUILD, "PilvoInstaller.exe")
PACKAGE_PATH = "/slow/PilvoSetup_2.1.0_x64.exe"
PAGE_SECONDS = 60
TITLE = "Pilvo"
LANGUAGE_COLUMNS = ["en", "vi", "ja", "ko", "de", "fr", "es", "it", "pt", "es_Es", "zh-Hant",
                    "pl", "pt-br", "ar"]
LANGUAGE_LABEL = "Select the installation language for the software"
CAPTIONS = ["Layers and Masks", "AI Background Removal", "Portrait Retouching",
            "Filters and Effects", "Color Correction", "RAW Photo Editing", "Batch Processing",
            "Collage Templates"]
# Direction marks the Arabic pages put around their lines; not part of what is read.
MARKS = dict.fromkeys(map(ord, "\u202a\u202b\u202c\u200e\u200f"))

# MSAA's roles and states (oleacc.h).
SCROLL_BAR, PANE, LIST, LIST_ITEM, GRAPHIC = 0x03, 0x10, 0x21, 0x22, 0x28
STATIC_TEXT, TEXT, PUSH_BUTTON, COMBO_BOX, PROGRESS_BAR = 0x29, 0x2A, 0x2B, 0x2E, 0x30
UNAVAILABLE, SELECTED, FOCUSED, INVISIBLE = 0x1, 0x2, 0x4, 0x8000
FOCUSABLE, SELECTABLE = 0x100000, 0x200000


def translations(code):
    column = LANGUAGE_COLUMNS.index(code)
    table = {}
    with open(os.path.join(SOURCE, "resources", "lang", "lang.txt"), encoding="utf-8") as f:
        for row in csv.reader(f):
            if len(row) > column:
                table[row[0]] = row[column]
    return table


def plain(text):
    return (text or "").translate(MARKS).strip()


def shown(node):
    return not node["state"] & INVISIBLE


def has(node, state):
    return bool(node["state"] & state)


def dump(nodes):
    return "\n" + "\n".join("%s%s %r value=%r state=%#x at %s child=%d" % (
        "  " * n["depth"], n["role_text"], n["name"], n["value"], n["state"], n["location"],
        n["child"]) for n in nodes)


def centre(node):
    x, y, width, height = node["location"]
    return x + width // 2, y + height // 2


def percent(node):
    match = re.fullmatch(r"(\d+)%?", node["value"] or "")
    return int(match.group(1)) if match else None


class WindowsScreenReader(VendorCase):
    BUILD = BUILD
    FOLDER_PREFIX = "screen-reader-"

    def wine(self, *args):
        return subprocess.run([WINE_RUN] + list(args), capture_output=True, env=self.environment(),
                              timeout=60)

    def start(self, code):
        result = self.wine("reg", "add", "HKCU\\SOFTWARE\\PLAPP", "/v", "locale", "/t", "REG_SZ",
                           "/d", code, "/f")
        self.assertEqual(0, result.returncode, result.stderr)
        # The address comes late (two slow failures, then a slow answer, each within the
        # request's time limit), so the setting page's Install is read unavailable first; the
        # package drips in, so the install page is read while it downloads.
        address = self.base() + PACKAGE_PATH
        self.vendor.control("/_fixture/reset", {})
        self.vendor.script("/v1/app/get_software",
                           [answer_step(b"", "application/json", 6000, status=503, repeat=2),
                            address_step(address, 6000)])
        with open(os.path.join(SIGNED, "signed-publisher.exe"), "rb") as f:
            package = f.read()
        self.vendor.script(PACKAGE_PATH, [answer_step(package, drip_bytes=2048, repeat=4)])
        self.installer = subprocess.Popen([WINE_RUN, INSTALLER], env=self.environment(),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # What the client reads.
    def client(self, *args):
        """Starts the client; its output goes to a file of its own, since the helper processes
        wine starts for it (the COM service) hold on to a pipe long after the client ends."""
        output = tempfile.NamedTemporaryFile(dir=self.root, suffix=".jsonl", delete=False)
        process = subprocess.Popen([WINE_RUN, MSAA_TREE] + [str(a) for a in args],
                                   env=self.environment(), stdout=output,
                                   stderr=subprocess.DEVNULL)
        output.close()
        return process, output.name

    @staticmethod
    def read_lines(path):
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f.read().splitlines() if line.startswith("{")]

    def tree(self):
        """Every object of the program's shown pages, in walking order."""
        process, path = self.client("tree", TITLE)
        try:
            process.wait(60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(10)
        return self.read_lines(path)

    def page(self, role, key):
        """The objects of the shown page that has a shown object of this role named by key's
        translation."""
        def find():
            nodes = self.tree()
            for top in {n["top"] for n in nodes}:
                page = [n for n in nodes if n["top"] == top]
                if self.find_all(page, role, key):
                    return page
            return None
        return wait_for(find, PAGE_SECONDS, step=0.5)

    def reread(self, page):
        return [n for n in self.tree() if n["top"] == page[0]["top"]]

    def reread_until(self, page, condition, seconds=10):
        """The page read again until condition holds for it; None if it never does."""
        def read():
            now = self.reread(page)
            return now if condition(now) else None
        return wait_for(read, seconds, step=0.5)

    def find_all(self, nodes, role, key=None, showing=True):
        name = self.tr[key] if key else None
        return [n for n in nodes if n["role"] == role and (name is None or plain(n["name"]) == name)
                and (shown(n) or not showing)]

    def control(self, nodes, role, key):
        """The one shown object of this role named by the translation of key."""
        found = self.find_all(nodes, role, key)
        self.assertEqual(1, len(found), "role %#x %r:%s" % (role, self.tr[key], dump(nodes)))
        return found[0]

    def announced(self, seconds, action):
        """What the program announces while action runs and for the seconds after it started."""
        listener, path = self.client("events", TITLE, seconds)
        try:
            self.assertTrue(wait_for(lambda: self.read_lines(path), 30), "the client never listened")
            action()
            listener.wait(seconds + 30)
        finally:
            if listener.poll() is None:
                listener.kill()
                listener.wait(10)
        return self.read_lines(path)[1:]

    # The display.
    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=20,
                       env=self.environment())

    def click(self, node):
        x, y = centre(node)
        self.xdotool("mousemove", "--sync", x, y, "click", 1)

    # The pages.
    def check_agreement(self, code):
        page = self.page(STATIC_TEXT, "Licensing Agreement")
        self.assertTrue(page, "the agreement page was not read" + dump(self.tree()))
        buttons = {key: self.control(page, PUSH_BUTTON, key)
                   for key in ("Print", "Save", "Disagree", "I Agree", "Exit")}
        for key, button in buttons.items():
            self.assertFalse(has(button, UNAVAILABLE), key + dump(page))
        page = self.reread_until(
            page, lambda now: has(self.control(now, PUSH_BUTTON, "I Agree"), FOCUSED))
        self.assertTrue(page, "I Agree is not told focused")
        close = self.control(page, PUSH_BUTTON, "Exit")
        self.assertEqual([24, 24], close["location"][2:])
        self.assertTrue(has(close, FOCUSABLE))
        self.assertEqual(["Pilvo"], [n["name"] for n in self.find_all(page, GRAPHIC)],
                         "the side picture" + dump(page))

        text = self.control(page, TEXT, "Licensing Agreement")
        agreement_file = [f for f in os.listdir(os.path.join(SOURCE, "resources", "agreement"))
                          if f.endswith("_" + code + ".txt")][0]
        with open(os.path.join(SOURCE, "resources", "agreement", agreement_file),
                  encoding="utf-8-sig") as f:
            first_line = next(line for line in f.read().splitlines() if line.strip())
        self.assertIn(plain(first_line), plain(text["value"]))

        bar = self.control(page, SCROLL_BAR, "Licensing Agreement")
        self.assertFalse(has(bar, FOCUSABLE), "the scroll bar is no keyboard stop")
        top = percent(bar)
        self.assertIsNotNone(top, bar["value"])

        def scrolled():
            return percent(self.control(self.reread(page), SCROLL_BAR, "Licensing Agreement"))
        heard = self.announced(6, lambda: self.xdotool(
            "mousemove", "--sync", *centre(text), "click", "--repeat", 3, "--delay", 50, 5))
        self.assertTrue(wait_for(lambda: scrolled() > top, 10),
                        "the scroll bar's value did not follow the wheel")
        self.assertIn(("value", SCROLL_BAR, self.tr["Licensing Agreement"]),
                      [(e["event"], e["role"], e["name"]) for e in heard])
        self.click(buttons["I Agree"])

    def check_setting(self):
        page = self.page(STATIC_TEXT, "Welcome to Pilvo")
        self.assertTrue(page, "I Agree did not lead to the setting page" + dump(self.tree()))
        self.control(page, PUSH_BUTTON, "Cancel")
        self.control(page, PUSH_BUTTON, "Exit")
        self.assertTrue(has(self.control(page, PUSH_BUTTON, "Install"), UNAVAILABLE),
                        "Install is told available while the address is awaited")
        self.control(page, STATIC_TEXT, "Installation Location")
        self.control(page, STATIC_TEXT, LANGUAGE_LABEL)
        folder = self.control(page, TEXT, "Installation Location")
        self.assertIn("Pilvo", folder["value"] or "", dump(page))
        box = self.control(page, COMBO_BOX, LANGUAGE_LABEL)
        self.assertTrue(has(box, FOCUSABLE))
        self.assertEqual([], self.find_all(page, LIST), "the closed list is told shown")
        self.assertEqual(1, len(self.find_all(page, LIST, LANGUAGE_LABEL, showing=False)),
                         "the closed list is not in the tree" + dump(page))

        # Another language, then the page's own again: each time the list closes, and the box
        # and the list tell the choice.
        original = box["value"]
        self.choose_language(page, lambda names: 1 if names[0] == original else 0)
        self.choose_language(page, lambda names: names.index(original))

        def install_available():
            install = self.control(self.reread(page), PUSH_BUTTON, "Install")
            return None if has(install, UNAVAILABLE) else install
        install = wait_for(install_available, 40, step=1)
        self.assertTrue(install, "Install never came alive")
        self.click(install)

    def choose_language(self, page, pick):
        """Opens the list with the box, checks its items and clicks the one pick chooses."""
        self.click(self.control(page, COMBO_BOX, LANGUAGE_LABEL))
        page = self.reread_until(page, lambda now: self.find_all(now, LIST, LANGUAGE_LABEL))
        self.assertTrue(page, "the open list is not told shown")
        items = self.find_all(page, LIST_ITEM)
        self.assertEqual(len(LANGUAGE_COLUMNS), len(items), dump(page))
        self.assertTrue(all(has(item, SELECTABLE) and item["child"] > 0 for item in items))
        names = [item["name"] for item in items]
        box = self.control(page, COMBO_BOX, LANGUAGE_LABEL)
        self.assertEqual([box["value"]], [i["name"] for i in items if has(i, SELECTED)])
        index = pick(names)
        chosen = names[index]
        self.click(items[index])

        def closed_with_choice(now):
            told = self.control(now, COMBO_BOX, LANGUAGE_LABEL)["value"] == chosen
            return told and not self.find_all(now, LIST)
        now = self.reread_until(page, closed_with_choice)
        self.assertTrue(now, "the box does not tell the chosen item, or the list stays shown")
        selected = [i["name"] for i in self.find_all(now, LIST_ITEM, showing=False)
                    if has(i, SELECTED)]
        self.assertEqual([chosen], selected)

    def check_install(self, rtl):
        page = self.page(PROGRESS_BAR, "Downloading")
        self.assertTrue(page, "Install did not lead to the install page" + dump(self.tree()))
        close = self.control(page, PUSH_BUTTON, "Exit")
        self.assertEqual([24, 24], close["location"][2:])
        logo = [n for n in self.find_all(page, GRAPHIC) if n["name"] == "Pilvo"]
        self.assertEqual(1, len(logo), "the logo" + dump(page))
        # Where they are painted: the close box in the corner the page's direction puts it in,
        # the logo in the other.
        left, _, width, _ = page[0]["location"]
        middle = left + width // 2
        self.assertEqual((rtl, not rtl), (centre(close)[0] < middle, centre(logo[0])[0] < middle),
                         dump(page))
        captions = {self.tr[key] for key in CAPTIONS}

        def caption():
            return [n for n in self.find_all(self.reread(page), STATIC_TEXT)
                    if plain(n["name"]) in captions]
        told = wait_for(caption, 20)
        self.assertTrue(told, "no slide caption is told" + dump(page))
        # Painted on the slides: simple elements of the window that paints them.
        self.assertTrue(close["child"] > 0 and logo[0]["child"] > 0 and told[0]["child"] > 0)

        # The bar's value is the percentage the status line shows, and it moves, announced.
        def shown_percent():
            now = self.reread(page)
            value = percent(self.control(now, PROGRESS_BAR, "Downloading"))
            for label in self.find_all(now, STATIC_TEXT):
                text = plain(label["name"])
                match = re.search(r"(\d+)%", text)
                if self.tr["Downloading"] in text and match and value:
                    return value if int(match.group(1)) == value else None
            return None
        first = wait_for(shown_percent, PAGE_SECONDS, step=0.5)
        self.assertTrue(first, "the progress bar's value does not follow the page's" +
                        dump(self.reread(page)))
        heard = self.announced(5, lambda: None)
        values = [percent(e) for e in heard
                  if (e["event"], e["role"], plain(e["name"])) ==
                  ("value", PROGRESS_BAR, self.tr["Downloading"])]
        self.assertTrue(values and max(values) > first, "no later progress was announced: %s" %
                        heard)

    def walk_pages(self, code):
        self.tr = translations(code)
        self.start(code)
        self.check_agreement(code)
        self.check_setting()
        self.check_install(code == "ar")

    def test_english(self):
        self.walk_pages("en")

    def test_arabic(self):
        self.walk_pages("ar")


if __name__ == "__main__":
    unittest.main()
