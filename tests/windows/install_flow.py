#!/usr/bin/env python3
"""The Windows program as a user meets it: the real PilvoInstaller.exe under wine on a private
X server, driven from outside with xdotool at the pages' coordinates, against the local vendor
on loopback serving the Windows demo package signed by the test publisher.

Run by CTest from the Windows build tree (label windows); the environment names the build
tree, the source tree, the wine prefix, the signed packages and the screenshot folder.
"""
import base64
import glob
import os
import re
import subprocess
import tempfile
import unittest

from wine_desktop import wait_for, windows_path
from wine_vendor import VendorCase, address_step, answer_step

BUILD = os.environ["KV_WINDOWS_BUILD"]
SOURCE = os.environ["KV_SOURCE_DIR"]
PREFIX = os.environ["WINEPREFIX"]
SIGNED = os.environ["KV_SIGNED_DEMO_DIR"]
SHOTS = os.environ["KV_SCREENSHOT_DIR"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
INSTALLER = os.path.join(BUILD, "PilvoInstaller.exe")
PACKAGE = "PilvoSetup_2.1.0_x64.exe"
PACKAGE_PATH = "/slow/" + PACKAGE
PAGE_SECONDS = 60

# Points on the pages, in client coordinates (the Linux end-to-end test uses the same).
I_AGREE = (772, 535)
LANGUAGE_BOX = (549, 231)
FIRST_LANGUAGE = (400, 251)
INSTALL = (762, 535)
BUTTON_TOP = 520
# The pages' text: above the button row, and the install page's headline and progress.
TEXT_AREA = (280, 40, 826, 510)
INSTALL_TEXT_AREA = (0, 410, 826, 576)
PANEL_GREY = (48, 51, 55)
# The close button's centre, the agreement page's left picture, and the quit box's width and
# "Continue" button (from its bottom-left corner), at 100 %.
CLOSE = (790, 28)
# The focus ring: yellow around the text and the close button, and inside "Install"'s right
# end in its label's black.
FOCUS_YELLOW = (255, 224, 80)
INSTALL_RING = (795, 535)
LEFT_PICTURE = (275, 576)
QUIT_BOX_WIDTH = 260
QUIT_CONTINUE = (189, -30)
# Display scales as a Windows user sets them (LogPixels) and the names of their screenshots.
SCALES = [(144, 1.5, "150"), (192, 2.0, "200")]
# The install page's close box and logo over the slides (x, y, width, height), left to right;
# right to left they stand mirrored across the page.
CLOSE_BOX = (778, 16, 24, 24)
LOGO = (16, 16, 108, 31)
PAGE_WIDTH = 826
SLIDES = 9
# Every language, with the face standing for the dialog font and the fontconfig file giving
# wine's default face, as on a system in that language (the CJK ones have their own fonts).
FONTS = os.path.dirname(os.path.abspath(__file__))
LANGUAGES = [
    ("en", "DejaVu Sans", None), ("vi", "DejaVu Sans", None),
    ("ja", "Noto Sans CJK JP", "fonts-ja.conf"), ("ko", "Noto Sans CJK KR", "fonts-ko.conf"),
    ("de", "DejaVu Sans", None), ("fr", "DejaVu Sans", None), ("es", "DejaVu Sans", None),
    ("it", "DejaVu Sans", None), ("pt", "DejaVu Sans", None), ("es_Es", "DejaVu Sans", None),
    ("zh-Hant", "Noto Sans CJK TC", "fonts-zh-Hant.conf"), ("pl", "DejaVu Sans", None),
    ("pt-br", "DejaVu Sans", None), ("ar", "DejaVu Sans", None)]


def colours(path):
    """How many colours the image has: a page with its picture drawn has thousands."""
    return int(subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True,
                              text=True, check=True).stdout)


def row(path, y, x0, x1):
    """The pixels of one row of the image from x0 to x1, as (r, g, b)."""
    data = subprocess.run(["convert", path, "-crop", "%dx1+%d+%d" % (x1 - x0, x0, y), "-depth",
                           "8", "rgb:-"], capture_output=True, check=True).stdout
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def mirrored(box, rtl):
    x, y, width, height = box
    return (PAGE_WIDTH - x - width, y, width, height) if rtl else box


def missing_glyph_boxes(path, area, light=110, negate=False):
    """How many characters in area are drawn as the empty box a font shows for a character it
    has no glyph for: dark cells enclosed by text that are bare upright rectangles, three or
    more of one size side by side on a line. Real letters enclose round, small or wide
    regions, and the few that enclose tall rectangles (the halves of a Japanese 中) do not
    line up in threes."""
    x0, y0, x1, y1 = area
    width, height = x1 - x0, y1 - y0
    data = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (width, height, x0, y0),
                           "-colorspace", "Gray"] + (["-negate"] if negate else []) +
                          ["-depth", "8", "gray:-"], capture_output=True, check=True).stdout
    dark = [value <= light for value in data]
    seen = bytearray(len(dark))
    cells = []
    for start, is_dark in enumerate(dark):
        if not is_dark or seen[start]:
            continue
        seen[start] = 1
        stack, count, open_edge = [start], 0, False
        left, right, top, bottom = width, -1, height, -1
        while stack:
            here = stack.pop()
            count += 1
            x, y = here % width, here // width
            left, right, top, bottom = min(left, x), max(right, x), min(top, y), max(bottom, y)
            open_edge = open_edge or x in (0, width - 1) or y in (0, height - 1)
            for near in (here - 1 if x > 0 else -1, here + 1 if x < width - 1 else -1,
                         here - width, here + width):
                if 0 <= near < len(dark) and dark[near] and not seen[near]:
                    seen[near] = 1
                    stack.append(near)
        w, h = right - left + 1, bottom - top + 1
        if not open_edge and count == w * h and h >= 6 and w >= 2 and h >= 1.3 * w:
            cells.append((top, w, h, left))
    return boxes_in_rows(cells)


def scaled(point, scale):
    return tuple(int(round(v * scale)) for v in point)


def edges(path):
    """How much fine detail a picture has: the spread of its Laplacian."""
    return float(subprocess.run(
        ["convert", path, "-colorspace", "Gray", "-morphology", "Convolve", "Laplacian:0",
         "-format", "%[fx:standard_deviation]", "info:"],
        capture_output=True, text=True, check=True).stdout)


def boxes_in_rows(cells):
    """How many of the cells (top, width, height, left) stand in rows of three or more of one
    size, each within three of its widths from the one before."""
    boxes = 0
    cells.sort()
    run = []
    for cell in cells + [None]:
        if run and cell and cell[:3] == run[-1][:3] and cell[3] - run[-1][3] <= 3 * cell[1]:
            run.append(cell)
            continue
        if len(run) >= 3:
            boxes += len(run)
        run = [cell]
    return boxes


def describe(action, properties):
    """"action key=value ..." with the properties that tell the events of a run apart."""
    keys = {"screen_view": ["screen_name"], "element_click": ["feature_name", "element_type"]}
    shown = keys.get(action, ["action_type", "action_success"])
    text = action
    for key in shown:
        if key in properties:
            value = properties[key]
            text += " %s=%s" % (key, str(value).lower() if isinstance(value, bool) else value)
    return text


class WindowsInstaller(VendorCase):
    BUILD = BUILD
    FOLDER_PREFIX = "install-flow-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        os.makedirs(SHOTS, exist_ok=True)

    def setUp(self):
        super().setUp()
        self.fonts = None
        self.extra_env = {}
        self.log_start = len(self.log_text())

    # The program's side of the prefix.
    @staticmethod
    def temp_dir():
        """The user's temporary folder in the prefix (wine 8 keeps it at users/<name>/Temp)."""
        for pattern in [("*", "Temp"), ("*", "AppData", "Local", "Temp")]:
            for folder in glob.glob(os.path.join(PREFIX, "drive_c", "users", *pattern)):
                if "/Public/" not in folder:
                    return folder
        return ""

    def log_text(self):
        try:
            with open(os.path.join(self.temp_dir(), "PilvoInstaller_log.txt"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def log(self):
        return self.log_text()[self.log_start:]

    def log_tail(self):
        """The end of this test's log for a failure message, without the slide show's lines,
        which would fill it within seconds."""
        lines = [line for line in self.log().splitlines() if "KvImageCarousel" not in line]
        return "\n".join(lines)[-3000:]

    def wine(self, *args):
        return subprocess.run([WINE_RUN] + list(args), capture_output=True, text=True,
                              env=self.environment(), timeout=60)

    def registry_value(self, key, name):
        result = self.wine("reg", "query", "HKCU\\" + key, "/v", name)
        for line in result.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0].lower() == name.lower():
                return parts[2].strip()
        return None

    def set_language(self, code):
        result = self.wine("reg", "add", "HKCU\\SOFTWARE\\PLAPP", "/v", "locale", "/t", "REG_SZ",
                           "/d", code, "/f")
        self.assertEqual(0, result.returncode, result.stderr)

    def set_dialog_font(self, face):
        """Which of this machine's fonts stands for the default dialog font in the prefix (see
        scripts/wine-session.sh); a Japanese system has a Japanese one."""
        result = self.wine("reg", "add", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion"
                           "\\FontSubstitutes", "/v", "MS Shell Dlg", "/d", face, "/f")
        self.assertEqual(0, result.returncode, result.stderr)

    def environment(self):
        env = super().environment()
        if self.fonts:
            env["FONTCONFIG_FILE"] = self.fonts
        env.update(self.extra_env)
        return env

    def serve(self, package_file, address_delay_ms=0, drip=True, package_delay_ms=0):
        """Scripts the vendor's answers; with drip the package comes slowly enough for the
        progress to be seen (about 20 s on a quiet machine, several times that on a busy one),
        and after package_delay_ms."""
        with open(os.path.join(SIGNED, package_file), "rb") as f:
            package = f.read()
        self.vendor.control("/_fixture/reset", {})
        self.vendor.script("/v1/app/get_software",
                           [address_step(self.base() + PACKAGE_PATH, address_delay_ms)])
        self.vendor.script(PACKAGE_PATH, [answer_step(package, delay_ms=package_delay_ms,
                                                      drip_bytes=32768 if drip else 0,
                                                      repeat=4)])

    def start(self):
        self.installer = subprocess.Popen([WINE_RUN, INSTALLER], env=self.environment(),
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # The display.
    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                              env=self.environment(), timeout=20)

    def pages(self):
        found = self.xdotool("search", "--onlyvisible", "--name", "^Pilvo$")
        return [int(w) for w in found.stdout.split()]

    def new_page(self, met, seconds=PAGE_SECONDS):
        def fresh():
            for window in self.pages():
                if window not in met:
                    return window
            return None
        page = wait_for(fresh, seconds)
        self.assertIsNotNone(page, "no new page appeared; log:\n" + self.log_tail())
        met.add(page)
        return page

    def size(self, window):
        geometry = self.xdotool("getwindowgeometry", "--shell", str(window)).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def click(self, window, point):
        result = self.xdotool("mousemove", "--sync", "--window", str(window), str(point[0]),
                              str(point[1]), "click", "1")
        self.assertEqual(0, result.returncode, result.stderr)

    def screenshot(self, window, name, settled=True, colours_drawn=1000):
        """Saves the page; with settled, once its picture is drawn (it has more than
        colours_drawn colours) and two grabs in a row agree (pictures and text are drawn after
        the window shows)."""
        path = os.path.join(SHOTS, "windows_" + name + ".png")

        def grab():
            subprocess.run(["import", "-window", str(window), path], env=self.environment(),
                           check=True, timeout=30)
            with open(path, "rb") as f:
                return f.read()
        last = [grab()]

        def drawn_and_same():
            image = grab()
            unchanged = image == last[0]
            last[0] = image
            return unchanged and colours(path) > colours_drawn
        if settled:
            self.assertTrue(wait_for(drawn_and_same, 30, step=0.5), "not drawn: " + path)
        return path

    def shown(self, window):
        return window in self.pages()

    def icon_sizes(self, window):
        """The sizes of the window's icon as the desktop reads it (_NET_WM_ICON)."""
        found = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ICON"],
                               capture_output=True, text=True, env=self.environment(),
                               timeout=20).stdout
        sizes = re.findall(r"Icon \((\d+) x (\d+)\)", found)
        return sorted({(int(w), int(h)) for w, h in sizes})

    def assert_icon_for_the_desktop(self, window):
        """The program's icon at the system's small and large sizes (16 and 32 at this
        display's scale), as the desktop reads it."""
        # The system takes the small and the large icon one after the other.
        wanted = [(16, 16), (32, 32)]
        wait_for(lambda: self.icon_sizes(window) == wanted, 20)
        self.assertEqual(wanted, self.icon_sizes(window))

    def assert_nothing_darker_than_the_page(self, shot):
        """The drawn buttons' top edge (y 520 on both pages): their corners show the page's
        grey, their faces are lighter; nothing there is darker than the page."""
        darkest = min(row(shot, BUTTON_TOP, 290, 810), key=sum)
        self.assertGreaterEqual(sum(darkest), sum(PANEL_GREY) - 12, shot)

    def assert_no_missing_glyphs(self, shot, area=TEXT_AREA):
        self.assertEqual(0, missing_glyph_boxes(shot, area),
                         "characters drawn as empty boxes: " + shot)

    def press_install(self, setting, met, point=INSTALL):
        """Install, pressed until the install page opens: it stays dead until the address has
        come."""
        def opened():
            self.click(setting, point)
            return [w for w in self.pages() if w not in met]
        fresh = wait_for(opened, PAGE_SECONDS, step=1.0)
        self.assertTrue(fresh, "Install did not lead to the install page; log:\n" +
                        self.log_tail())
        met.add(fresh[0])
        return fresh[0]

    def test_agree_choose_and_install_ends_with_the_product_installed_and_started(self):
        self.serve("signed-publisher.exe", address_delay_ms=3000)
        # A first run in French, so choosing English is a choice that shows.
        self.set_language("fr")
        self.start()
        met = set()

        agreement = self.new_page(met)
        self.assertEqual((826, 576), self.size(agreement))
        self.assert_icon_for_the_desktop(agreement)
        self.click(agreement, I_AGREE)

        setting = self.new_page(met)
        self.assertFalse(self.shown(agreement))
        self.assert_icon_for_the_desktop(setting)
        self.click(setting, LANGUAGE_BOX)
        self.click(setting, FIRST_LANGUAGE)
        install = self.press_install(setting, met)
        self.assertIsNotNone(install)
        self.assert_icon_for_the_desktop(install)
        self.assertTrue(wait_for(lambda: "OnDownloadProcess process:" in self.log(), 30))
        self.assertEqual(0, self.installer.wait(120), "the installer did not end with 0")

        folder = os.path.join(self.target, "Pilvo")
        self.assertTrue(os.path.exists(os.path.join(folder, "Pilvo.exe")))
        started = os.path.join(folder, "pilvo-started.txt")
        self.assertTrue(wait_for(lambda: os.path.exists(started), 20),
                        "the installed product was not started")
        # Wine's programs run elevated; the product must not inherit that from the installer.
        with open(started, encoding="utf-8") as f:
            self.assertIn(", parent explorer.exe", f.read())
        self.assertFalse(os.path.exists(os.path.join(self.temp_dir(), PACKAGE)),
                         "the package was not deleted")

        self.assertEqual("en", self.registry_value("SOFTWARE\\PLAPP", "locale"))
        self.assertEqual("PilvoSetup_LOCAL1_2.1.0_x64.exe",
                         self.registry_value("SOFTWARE\\Pilvo_pro", "SetupExeFile"))

        log = self.log()
        for line in ["[DEBUG] Install success", "[DEBUG] InstallFrame::OnInstallSuccess",
                     "OnDownloadProcess process:100 "]:
            self.assertIn(line, log)
        self.assertNotIn("Install refused", log)

        sent = [describe(a, p) for a, p in self.vendor.telemetry()]
        for expected in ["app_start action_type=init",
                         "screen_view screen_name=agreement_page",
                         "screen_view screen_name=welcome_page",
                         "screen_view screen_name=install_page",
                         "element_click feature_name=agree element_type=button",
                         "element_click feature_name=install element_type=button",
                         "download action_type=start action_success=true",
                         "download action_type=completed action_success=true",
                         "install action_type=start action_success=true",
                         "install action_type=completed action_success=true"]:
            self.assertEqual(1, sent.count(expected), expected + " in " + str(sent))

    def test_a_package_changed_after_signing_is_refused(self):
        # At full speed: this test is about the check, not the progress.
        self.serve("signed-tampered.exe", drip=False)
        self.set_language("en")
        self.start()
        met = set()
        self.click(self.new_page(met), I_AGREE)
        self.press_install(self.new_page(met), met)
        self.assertTrue(wait_for(lambda: "Install refused, package not trusted" in self.log(), 90),
                        self.log_tail())
        self.assertFalse(os.path.exists(os.path.join(self.target, "Pilvo")))
        self.assertNotIn("[DEBUG] Install success", self.log())

    def visible_windows(self):
        """The installer's own windows on show. The product an installation starts may show a
        window (its console) before the installer has ended; that one is not the installer's."""
        found = self.xdotool("search", "--onlyvisible", "--classname", "pilvoinstaller")
        return set(int(w) for w in found.stdout.split())

    def run_unattended(self, *options):
        """Runs the program with options to its end, looking all the while for any window that
        was not there before it started: (exit code, new windows seen)."""
        before = self.visible_windows()
        self.installer = subprocess.Popen([WINE_RUN, INSTALLER] + list(options),
                                          env=self.environment(), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        seen = set()

        def ended():
            seen.update(self.visible_windows() - before)
            return self.installer.poll() is not None
        self.assertTrue(wait_for(ended, 180, step=0.1), "still running; log:\n" + self.log_tail())
        return self.installer.returncode, seen

    def test_quiet_installs_without_a_window_and_its_failures_have_their_codes(self):
        # Failures first: the installed product, once started, would refuse any later install.
        self.serve("signed-tampered.exe", drip=False)
        code, seen = self.run_unattended("/quiet", "/notelemetry")
        self.assertEqual(9, code, self.log_tail())
        self.assertEqual(set(), seen)
        self.assertIn("Install refused, package not trusted", self.log())
        self.assertEqual([], self.vendor.telemetry())

        self.serve("signed-publisher.exe", drip=False)
        self.vendor.script("/v1/app/get_software", [
            {"status": 503, "headers": {}, "body_b64": "", "repeat": 10, "drip_bytes": 0,
             "drip_ms": 0, "delay_ms": 0, "no_length": False}])
        code, seen = self.run_unattended("/QUIET")
        self.assertEqual(7, code, self.log_tail())
        self.assertEqual(set(), seen)

        self.serve("signed-publisher.exe", drip=False)
        folder = os.path.join(self.target, "apps", "Pilvo")
        copy = os.path.join(self.target, "copy.log")
        code, seen = self.run_unattended("/quiet", "/lang=de", "/dir=" + windows_path(folder),
                                         "/log=" + windows_path(copy))
        self.assertEqual(0, code, self.log_tail())
        self.assertEqual(set(), seen)
        self.assertTrue(os.path.exists(os.path.join(folder, "Pilvo.exe")))
        self.assertEqual("de", self.registry_value("SOFTWARE\\PLAPP", "locale"))
        with open(copy, encoding="utf-8") as f:
            self.assertIn("Unattended install ends with exit code 0", f.read())
        sent = [describe(a, p) for a, p in self.vendor.telemetry()]
        for expected in ["app_start action_type=init",
                         "download action_type=completed action_success=true",
                         "install action_type=completed action_success=true"]:
            self.assertEqual(1, sent.count(expected), expected + " in " + str(sent))
        self.assertEqual([], [e for e in sent if e.startswith("screen_view")])

    def test_closing_the_final_failure_notice_with_alt_f4_ends_the_program(self):
        """The package address fails for good while the setting page waits for it; Alt+F4 on
        the notice that says so does what OK does: the previous downloads page opens and the
        program ends, leaving no setting page that waits for nothing."""
        busy = {"status": 503, "headers": {}, "body_b64": base64.b64encode(b"busy").decode(),
                "repeat": 1, "drip_bytes": 0, "drip_ms": 0, "delay_ms": 6000, "no_length": False}
        self.vendor.control("/_fixture/reset", {})
        self.vendor.script("/v1/app/get_software", [busy, dict(busy, repeat=5, delay_ms=0)])
        browser_log = os.path.join(self.target, "browser.log")
        self.extra_env = {"KV_BROWSER_LOG": windows_path(browser_log)}
        self.set_language("en")
        self.start()
        met = set()
        self.click(self.new_page(met), I_AGREE)
        setting = self.new_page(met)
        self.assertNotIn("RequestDownloadURL failed after", self.log(),
                         "the address failed before the setting page; its wait could not be seen")

        def notice():
            found = self.xdotool("search", "--onlyvisible", "--classname", "pilvoinstaller")
            for window in (int(w) for w in found.stdout.split()):
                if window not in met and self.size(window)[0] == 260:
                    return window
            return None
        box = wait_for(notice, PAGE_SECONDS)
        self.assertIsNotNone(box, "no failure notice; log:\n" + self.log_tail())
        result = self.xdotool("windowfocus", "--sync", str(box), "key", "alt+F4")
        self.assertEqual(0, result.returncode, result.stderr)

        try:
            self.installer.wait(PAGE_SECONDS)
        except subprocess.TimeoutExpired:
            self.screenshot(setting, "failure_notice_closed", settled=False)
            self.fail("the program went on after Alt+F4 closed its notice; shown: %s, log:\n%s"
                      % (self.pages(), self.log_tail()))
        with open(browser_log) as f:
            self.assertEqual(self.base() + "/download/previous\n", f.read())
        # Posted as the program ends, the event itself may be abandoned with it; it is logged
        # first.
        self.assertIn('"action_type" : "GotoWeb"', self.log())

    def set_log_pixels(self, dpi):
        result = self.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", str(dpi), "/f")
        self.assertEqual(0, result.returncode, result.stderr)

    def keep_log_pixels(self):
        """Puts the prefix's display scale back as it was after the test, for the others."""
        before = self.registry_value("Control Panel\\Desktop", "LogPixels")
        if before is None:
            self.addCleanup(self.wine, "reg", "delete", "HKCU\\Control Panel\\Desktop", "/v",
                            "LogPixels", "/f")
        else:
            self.addCleanup(self.set_log_pixels, int(before, 0))

    def labels_fit(self, scale, pages):
        """The program's test build logs, for each page and box it shows, how many labels it
        measured at which scale and which of them do not fit their controls."""
        marker = "Label fit: "
        tag = "at scale %.2f" % scale

        def logged():
            lines = [line for line in self.log().splitlines() if marker in line]
            return lines if len(lines) >= pages else None
        lines = wait_for(logged, 30)
        self.assertTrue(lines, "the labels were not measured; log:\n" + self.log()[-3000:])
        for line in lines:
            self.assertIn(tag, line)
            self.assertTrue(line.endswith(" 0 clipped"), line)
        clipped = [line for line in self.log().splitlines() if "Label clipped:" in line]
        self.assertEqual([], clipped)

    def assert_left_picture_sharp(self, shot, scale):
        """The left picture is drawn from pixels of its own scale: it has clearly more fine
        detail than the 100 % picture stretched to its size."""
        size = scaled(LEFT_PICTURE, scale)
        folder = tempfile.mkdtemp(dir=self.root)
        drawn, stretched = (os.path.join(folder, n) for n in ("drawn.png", "stretched.png"))
        art = os.path.join(SOURCE, "resources", "images", "left.jpg")
        subprocess.run(["convert", shot, "-crop", "%dx%d+0+0" % size, "+repage", drawn],
                       check=True)
        subprocess.run(["convert", art, "-resize", "%dx%d!" % LEFT_PICTURE, "-resize",
                        "%dx%d!" % size, stretched], check=True)
        self.assertGreater(edges(drawn), 1.15 * edges(stretched), "left picture of " + shot)

    def screenshot_box(self, box, name):
        """The box has too few colours for screenshot()'s test of a drawn page: it is drawn
        once its white background is, and two grabs in a row agree."""
        last = [None]

        def drawn_and_same():
            path = self.screenshot(box, name, settled=False)
            with open(path, "rb") as f:
                image = f.read()
            same, last[0] = image == last[0], image
            return same and min(map(sum, row(path, 2, 0, 40))) >= 3 * 250
        self.assertTrue(wait_for(drawn_and_same, 30, step=0.5), "quit box not drawn: " + name)

    def quit_box(self, met):
        def found():
            listed = self.xdotool("search", "--onlyvisible", "--classname", "pilvoinstaller")
            for window in (int(w) for w in listed.stdout.split()):
                if window not in met and window not in self.pages():
                    return window
            return None
        return wait_for(found, 30)

    def test_every_page_follows_the_display_scale(self):
        """One run per scale, walking the pages: each is its 100 % size times the scale, its
        labels fit, and its pictures come at the scale's resolution."""
        self.keep_log_pixels()
        self.set_language("en")
        for dpi, scale, name in SCALES:
            with self.subTest(dpi=dpi):
                self.serve("signed-publisher.exe")
                self.set_log_pixels(dpi)
                self.log_start = len(self.log_text())
                self.start()
                try:
                    self.walk_pages_at(scale, name)
                finally:
                    # A failed run must not leave its pages for the next one to find.
                    self.tearDown()
                    wait_for(lambda: not self.pages(), 30)

    def walk_pages_at(self, scale, name):
        met = set()
        agreement = self.new_page(met)
        self.assertEqual(scaled((826, 576), scale), self.size(agreement))
        shot = self.screenshot(agreement, "agreement_" + name)
        self.assert_left_picture_sharp(shot, scale)

        self.click(agreement, scaled(CLOSE, scale))
        box = self.quit_box(met)
        self.assertIsNotNone(box, "no quit box; log:\n" + self.log()[-3000:])
        width, height = self.size(box)
        self.assertEqual(int(round(QUIT_BOX_WIDTH * scale)), width)
        self.screenshot_box(box, "quit_" + name)
        self.labels_fit(scale, 2)
        go_on = scaled(QUIT_CONTINUE, scale)
        self.click(box, (go_on[0], height + go_on[1]))
        self.assertTrue(wait_for(lambda: str(box) not in self.xdotool(
            "search", "--onlyvisible", "--classname", "pilvoinstaller").stdout.split(),
            30), "Continue did not close the quit box")

        self.click(agreement, scaled(I_AGREE, scale))
        setting = self.new_page(met)
        self.assertEqual(scaled((826, 576), scale), self.size(setting))
        self.screenshot(setting, "setting_" + name)
        self.labels_fit(scale, 3)

        install = self.press_install(setting, met, scaled(INSTALL, scale))
        self.assertEqual(scaled((826, 576), scale), self.size(install))
        self.assertTrue(wait_for(lambda: "OnDownloadProcess process:" in self.log(), 30))
        self.screenshot(install, "install_" + name, settled=False)
        self.labels_fit(scale, 4)
        self.assertIn("Bitmaps cached (DPI=%.2f, closeSize=%d, slideSize=%d)"
                      % (scale, int(24 * scale + 0.5), int(8 * scale + 0.5)), self.log())
        self.assertEqual(0, self.installer.wait(120))

    def grab(self, window):
        """The window's pixels now: (width, rgb bytes)."""
        width, _ = self.size(window)
        data = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                              env=self.environment(), capture_output=True, check=True,
                              timeout=30).stdout
        return width, data

    @staticmethod
    def pixels(image, box):
        width, data = image
        x0, y0, w, h = box
        return [tuple(data[3 * (y * width + x):3 * (y * width + x) + 3])
                for y in range(y0, y0 + h) for x in range(x0, x0 + w)]

    def close_box_and_logo_shown(self, image, rtl):
        """The close box's white cross and the logo's yellow cloud; the slides beneath are
        dark there."""
        white = sum(1 for p in self.pixels(image, mirrored(CLOSE_BOX, rtl)) if min(p) >= 200)
        yellow = sum(1 for r, g, b in self.pixels(image, mirrored(LOGO, rtl))
                     if r >= 200 and g >= 140 and b <= 100)
        return white >= 20 and yellow >= 40

    @staticmethod
    def picture(image):
        """A sample of the slide's picture, below the logo and above the captions."""
        width, data = image
        return bytes(data[3 * (y * width + x) + c] for y in range(120, 380, 20)
                     for x in range(150, 680, 20) for c in range(3))

    def slides_shown(self):
        return self.log().count("Displayed image ")

    def assert_close_box_and_logo_on_every_slide(self, install, rtl):
        """The next round of slides, each as it comes: once its picture is drawn, the close box
        and the logo are drawn over it before the next slide comes."""
        previous = None
        first = self.slides_shown() + 1
        for slide in range(first, first + SLIDES):
            self.assertTrue(wait_for(lambda: self.slides_shown() >= slide, 20),
                            "slide %d never came; log:\n%s" % (slide, self.log()[-2000:]))
            self.assertEqual(slide, self.slides_shown(), "the slides came too fast to check")
            last = [None]

            def moved_on_or_drawn():
                """True once the slide's picture is drawn with both over it, or once the next
                slide has come (last then holds this slide's final grab)."""
                image = self.grab(install)
                if self.slides_shown() != slide:
                    return True
                last[0] = image
                return ((previous is None or self.picture(image) != previous)
                        and self.close_box_and_logo_shown(image, rtl))
            wait_for(moved_on_or_drawn, 20, step=0.05)
            self.assertIsNotNone(last[0], "slide %d went before one grab" % slide)
            self.assertTrue(previous is None or self.picture(last[0]) != previous,
                            "slide %d: its picture was not drawn before the next" % slide)
            self.assertTrue(self.close_box_and_logo_shown(last[0], rtl),
                            "slide %d: close box or logo missing" % slide)
            previous = self.picture(last[0])

    def key(self, window, keys):
        """Keys for the window, given the keyboard first as a window manager would."""
        result = self.xdotool("windowfocus", "--sync", str(window), "key", *keys.split())
        self.assertEqual(0, result.returncode, result.stderr)

    def focus_shown(self, window, rtl):
        """Which stop shows the focus ring: "close", "text", ("button", its centre x, "white"
        or "black" ring), or None. A button's ring runs along its top, inside the face (y 524);
        the text's lies just outside its left edge, the close button's along its own."""
        image = self.grab(window)

        def near(pixel, colour):
            return all(abs(a - b) <= 40 for a, b in zip(pixel, colour))
        text_ring = (317, 281) if rtl else (297, 281)
        close_ring = (25, 28) if rtl else (779, 28)
        if near(self.pixels(image, text_ring + (1, 1))[0], FOCUS_YELLOW):
            return "text"
        if near(self.pixels(image, close_ring + (1, 1))[0], FOCUS_YELLOW):
            return "close"
        line = self.pixels(image, (290, BUTTON_TOP + 4, 520, 1))
        for name, colour in (("white", (255, 255, 255)), ("black", (0, 0, 0))):
            xs = [290 + i for i, p in enumerate(line) if near(p, colour)]
            if len(xs) >= 12:
                return ("button", (xs[0] + xs[-1]) // 2, name)
        return None

    def tab_to(self, window, rtl, keys, wanted):
        """Presses keys and waits until the page shows its ring where wanted says."""
        self.key(window, keys)
        shown = [None]

        def landed():
            shown[0] = self.focus_shown(window, rtl)
            return wanted(shown[0])
        self.assertTrue(wait_for(landed, 10, step=0.2), "%s led to %s" % (keys, shown[0]))
        return shown[0]

    def test_keyboard_alone_installs_in_english_and_arabic(self):
        """One start per language, with no pointer at all: Tab goes round the agreement page
        in reading order (the button row read from the right in Arabic) with the ring moving
        along, Return on the text agrees, Tab reaches Install and Return installs."""
        for code in ("en", "ar"):
            with self.subTest(language=code):
                self.serve("signed-publisher.exe", drip=False)
                self.set_language(code)
                self.log_start = len(self.log_text())
                self.start()
                try:
                    self.install_by_keys(code == "ar")
                finally:
                    self.tearDown()
                    wait_for(lambda: not self.pages(), 30)

    def install_by_keys(self, rtl):
        met = set()
        agreement = self.new_page(met)
        self.screenshot(agreement, "keyboard_%s_agreement" % ("ar" if rtl else "en"))
        shown = []
        for step in range(6):
            shown.append(self.tab_to(agreement, rtl, "Tab", lambda s: s not in shown[-1:]))
            self.screenshot(agreement, "keyboard_%s_tab%d" % ("ar" if rtl else "en", step + 1),
                            settled=False)
        kinds = [s if isinstance(s, str) else s[2] for s in shown]
        xs = [s[1] for s in shown if not isinstance(s, str)]
        if rtl:
            # From I Agree: Disagree, Save, Print, close, the text, back to I Agree.
            self.assertEqual(["white", "white", "white", "close", "text", "black"], kinds)
            self.assertEqual(sorted(xs[:3], reverse=True), xs[:3])
            self.assertGreater(xs[3], xs[0])
        else:
            # From I Agree: close, the text, Print, Save, Disagree, back to I Agree.
            self.assertEqual(["close", "text", "white", "white", "white", "black"], kinds)
            self.assertEqual(sorted(xs), xs)

        self.tab_to(agreement, rtl, "shift+Tab" if rtl else "Tab Tab", lambda s: s == "text")
        self.key(agreement, "Return")
        setting = self.new_page(met)
        self.assertFalse(self.shown(agreement))
        # Install comes alive once the address is there; Tab goes round until it shows the ring.
        # Each press waits for the page to show the ring's move first: on a busy machine the
        # repaint may come late, and a press before it could step over Install unseen.
        def install_ringed():
            return self.pixels(self.grab(setting), INSTALL_RING + (1, 1))[0] == (0, 0, 0)
        for _ in range(15):
            before = self.grab(setting)
            self.key(setting, "Tab")
            wait_for(lambda: self.grab(setting) != before, 10, step=0.2)
            if wait_for(install_ringed, 1, step=0.2):
                break
        self.assertEqual((0, 0, 0), self.pixels(self.grab(setting), INSTALL_RING + (1, 1))[0],
                         "Tab did not reach Install")
        self.screenshot(setting, "keyboard_%s_install" % ("ar" if rtl else "en"), settled=False)
        self.key(setting, "Return")
        self.new_page(met)
        self.assertEqual(0, self.installer.wait(120), "the installer did not end with 0")
        self.assertTrue(os.path.exists(os.path.join(self.target, "Pilvo", "Pilvo.exe")))

    def test_the_pages_and_the_quit_box_in_every_language(self):
        """One start per language, walked through the three pages to the quit box of the
        install page's close box. The package is held back, so the install page waits on its
        download meanwhile."""
        self.addCleanup(self.set_dialog_font, "DejaVu Sans")
        for code, face, fonts in LANGUAGES:
            with self.subTest(language=code):
                rtl = code == "ar"
                self.serve("signed-publisher.exe", package_delay_ms=120000)
                self.set_language(code)
                self.set_dialog_font(face)
                self.fonts = os.path.join(FONTS, fonts) if fonts else None
                self.log_start = len(self.log_text())
                self.start()
                met = set()
                agreement = self.new_page(met)
                shot = self.screenshot(agreement, "agreement_" + code)
                self.assert_nothing_darker_than_the_page(shot)
                self.assert_no_missing_glyphs(shot)
                self.click(agreement, I_AGREE)
                setting = self.new_page(met)
                self.assertTrue(wait_for(
                    lambda: "Request DownloadURL from server. m_strDownloadURL:" in self.log(),
                    30))
                shot = self.screenshot(setting, "setting_" + code)
                self.assert_nothing_darker_than_the_page(shot)
                self.assert_no_missing_glyphs(shot)
                install = self.press_install(setting, met)
                if code in ("en", "ar"):
                    self.assert_close_box_and_logo_on_every_slide(install, rtl)
                shot = self.screenshot(install, "install_" + code, settled=False)
                self.assert_no_missing_glyphs(shot, INSTALL_TEXT_AREA)

                x, y, width, height = mirrored(CLOSE_BOX, rtl)
                self.click(install, (x + width // 2, y + height // 2))
                box = self.quit_box(met)
                self.assertIsNotNone(box, "no quit box; log:\n" + self.log()[-3000:])
                shot = self.screenshot(box, "quit_" + code, colours_drawn=8)
                self.assertEqual(0, missing_glyph_boxes(shot, (0, 0) + self.size(box),
                                                        negate=True),
                                 "characters drawn as empty boxes: " + shot)
                # Escape in the quit box means Continue: the box goes, the program stays.
                self.key(box, "Escape")
                self.assertTrue(wait_for(lambda: str(box) not in self.xdotool(
                    "search", "--onlyvisible", "--classname", "pilvoinstaller").stdout.split(),
                    30), "Escape did not close the quit box")
                if code in ("en", "ar"):
                    # Exit would end the program within a few seconds.
                    self.assertFalse(wait_for(lambda: self.installer.poll() is not None, 10),
                                     "Escape in the quit box ended the program")
                self.assertTrue(self.shown(install))
                # Ended here: leaving would wait for the held-back download to give up.
                self.installer.kill()
                self.installer.wait(10)
                self.assertTrue(wait_for(lambda: not self.pages(), 30), "pages left behind")


if __name__ == "__main__":
    unittest.main(verbosity=2)
