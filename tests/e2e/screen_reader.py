"""What a screen reader hears of the three pages on Linux: the real program on the display,
driven with the pointer through xdotool, its AT-SPI tree read with pyatspi on an
accessibility bus of this test's own (a private session bus and its at-spi bus launcher), in
English and in Arabic. One program start per language walks all three pages."""
import csv
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.environ["KV_BUILD_DIR"]
SOURCE = os.environ["KV_SOURCE_DIR"]
INSTALLER = os.path.join(BUILD, "PilvoInstaller")
PACKAGE_PATH = "/slow/PilvoSetup_2.1.0_x64.exe"
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures"))
from vendor_client import Vendor, answer_step  # noqa: E402
LANGUAGE_COLUMNS = ["en", "vi", "ja", "ko", "de", "fr", "es", "it", "pt", "es_Es", "zh-Hant",
                    "pl", "pt-br", "ar"]
PAGE_SECONDS = 60
VALUE_CHANGED = "object:property-change:accessible-value"
LANGUAGE_LABEL = "Select the installation language for the software"
CAPTIONS = ["Layers and Masks", "AI Background Removal", "Portrait Retouching",
            "Filters and Effects", "Color Correction", "RAW Photo Editing", "Batch Processing",
            "Collage Templates"]
# Direction marks the Arabic page puts around its lines; not part of what is read.
MARKS = dict.fromkeys(map(ord, "\u202a\u202b\u202c\u200e\u200f"))


def wait_for(condition, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def translations(code):
    column = LANGUAGE_COLUMNS.index(code)
    table = {}
    with open(os.path.join(SOURCE, "resources", "lang", "lang.txt"), encoding="utf-8") as f:
        for row in csv.reader(f):
            if len(row) > column:
                table[row[0]] = row[column]
    return table


class AccessibilityBus:
    """A session bus in the test's folder with the at-spi bus launcher on it; the program and
    this test reach the accessibility bus only through it. stop() ends all of it."""

    def __init__(self, folder):
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("NO_AT_BRIDGE", "GTK_MODULES", "AT_SPI_BUS_ADDRESS")}
        session = "unix:path=" + os.path.join(folder, "session-bus")
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address", session])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = session
        if not wait_for(lambda: os.path.exists(os.path.join(folder, "session-bus")), 20):
            raise RuntimeError("the private session bus did not start")
        # Without a display the launcher leaves the display's root window alone: the bus is
        # found through the session bus only.
        # Its socket goes into the runtime folder, here the test's own.
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        launcher_env = dict(self.env, XDG_RUNTIME_DIR=runtime, HOME=folder)
        launcher_env.pop("DISPLAY", None)
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], launcher_env)
        self.address = wait_for(self.ask_address, 20)
        if not self.address:
            raise RuntimeError("the accessibility bus did not start")
        self.env["AT_SPI_BUS_ADDRESS"] = self.address

    def start(self, command, env=None):
        self.processes.append(subprocess.Popen(command, env=env or self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL,
                                               start_new_session=True))

    def ask_address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=10)
        address = result.stdout.strip()
        return address if result.returncode == 0 and address.startswith("unix:") else ""

    def stop(self):
        # Each started its own process group: the launcher's bus daemon and registry with it.
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(10)


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(os.path.join(BUILD, "test-tmp"), exist_ok=True)
        cls.root = tempfile.mkdtemp(prefix="screen-reader-", dir=os.path.join(BUILD, "test-tmp"))
        cls.bus = AccessibilityBus(cls.root)
        # pyatspi finds its bus from the environment when it is first imported.
        os.environ.clear()
        os.environ.update(cls.bus.env)
        global pyatspi, GLib
        import pyatspi
        from gi.repository import GLib
        from gi.repository import Atspi
        # On a busy machine the program may answer later than the default time allows.
        Atspi.set_timeout(10000, 15000)
        cls.vendor = Vendor(os.path.join(cls.root, "vendor"))

    @classmethod
    def tearDownClass(cls):
        cls.vendor.stop()
        cls.bus.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.program = None
        self.announced = []
        self.listening = False

    def tearDown(self):
        if self.listening:
            pyatspi.Registry.deregisterEventListener(self.listen, VALUE_CHANGED)
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait(10)

    def start(self, code):
        home = tempfile.mkdtemp(prefix=code + "-", dir=self.root)
        for sub in ("tmp", "config", "data", "cache", "target"):
            os.makedirs(os.path.join(home, sub))
        # The address comes late (a slow failure, then a slow answer, each within the
        # request's time limit), so the setting page's Install is seen disabled first; the
        # package drips in, so the install page is read while it downloads.
        base = self.vendor.env["KV_API_BASE"]
        answer = json.dumps({"code": 0, "data": {"package_url": base + PACKAGE_PATH}}).encode()
        self.vendor.script("/v1/app/get_software",
                           [answer_step(b"", "application/json", 6000, status=503),
                            answer_step(answer, "application/json", 6000)])
        with open(os.path.join(BUILD, "demo", os.path.basename(PACKAGE_PATH)), "rb") as f:
            package = f.read()
        # About half a minute: the page is read long before the package is whole.
        self.vendor.script(PACKAGE_PATH, [answer_step(package, drip_bytes=2048, repeat=4)])
        env = dict(self.bus.env)
        env.update({"HOME": home, "TMPDIR": os.path.join(home, "tmp"),
                    "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    "XDG_DATA_HOME": os.path.join(home, "data"),
                    "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "KV_API_BASE": base, "KV_WEB_BASE": base, "KV_TELEMETRY_BASE": base,
                    "KV_CA_FILE": self.vendor.env["KV_CA_FILE"],
                    "KV_INSTALL_ROOT": os.path.join(home, "target"), "KV_TIME_SCALE": "0.25",
                    "LANGUAGE": code, "GSETTINGS_BACKEND": "memory"})
        # Listening from the start: the program's bridge learns of listeners when it starts.
        pyatspi.Registry.registerEventListener(self.listen, VALUE_CHANGED)
        self.listening = True
        self.program = subprocess.Popen([INSTALLER], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def listen(self, event):
        self.announced.append((event.source.getRole(), event.source.name))

    @staticmethod
    def pump():
        """Hands the announcements received so far to listen()."""
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    # The tree.
    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app and app.get_process_id() == self.program.pid:
                    return app
            except Exception:
                pass
        return None

    def page(self, role, key):
        """The shown frame holding the control of this role named by key's translation."""
        def find():
            app = self.application()
            if not app:
                return None
            for i in range(app.childCount):
                frame = app.getChildAtIndex(i)
                if frame and self.has_state(frame, pyatspi.STATE_SHOWING) and \
                        self.find(frame, role, self.tr[key]):
                    return frame
            return None
        return wait_for(find, PAGE_SECONDS)

    @staticmethod
    def walk(node):
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from ScreenReader.walk(child)

    def find_all(self, root, role=None, name=None, showing=True):
        found = []
        for node in self.walk(root):
            if role is not None and node.getRole() != role:
                continue
            if name is not None and node.name.translate(MARKS).strip() != name:
                continue
            if showing and not self.has_state(node, pyatspi.STATE_SHOWING):
                continue
            found.append(node)
        return found

    def find(self, root, role=None, name=None, showing=True):
        found = self.find_all(root, role, name, showing)
        return found[0] if found else None

    @staticmethod
    def has_state(node, state):
        return node.getState().contains(state)

    def control(self, root, role, key):
        """The one showing control of this role named by the translation of key."""
        found = self.find_all(root, role, self.tr[key])
        self.assertEqual(1, len(found), "%s %r: %s" % (role, self.tr[key], self.dump(root)))
        return found[0]

    def dump(self, root):
        lines = []
        for node in self.walk(root):
            states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
            lines.append("%s %r %s" % (node.getRoleName(), node.name, ",".join(states)))
        return "\n" + "\n".join(lines)

    # The display.
    @staticmethod
    def click(node):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(extents.x + extents.width // 2),
                        str(extents.y + extents.height // 2), "click", "1"], check=True)

    @staticmethod
    def wheel_down(node, notches):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(extents.x + extents.width // 2),
                        str(extents.y + extents.height // 2), "click", "--repeat", str(notches),
                        "--delay", "50", "5"], check=True)

    # The pages.
    def check_agreement(self, code):
        page = self.page(pyatspi.ROLE_LABEL, "Licensing Agreement")
        self.assertTrue(page, "the agreement page did not appear")
        self.assertEqual(pyatspi.ROLE_FRAME, page.getRole())
        self.assertEqual("Pilvo", page.name)
        buttons = {key: self.control(page, pyatspi.ROLE_PUSH_BUTTON, key)
                   for key in ("Print", "Save", "Disagree", "I Agree", "Exit")}
        for key, button in buttons.items():
            self.assertTrue(self.has_state(button, pyatspi.STATE_ENABLED), key)
        self.assertTrue(wait_for(lambda: self.has_state(buttons["I Agree"],
                                                        pyatspi.STATE_FOCUSED), 10),
                        "I Agree does not have the focus" + self.dump(page))
        self.control(page, pyatspi.ROLE_LABEL, "Licensing Agreement")
        picture = self.find(page, pyatspi.ROLE_IMAGE)
        self.assertTrue(picture, self.dump(page))
        self.assertEqual("Pilvo", picture.name)

        text = self.control(page, pyatspi.ROLE_TEXT, "Licensing Agreement")
        content = text.queryText().getText(0, -1).translate(MARKS)
        agreement_file = [f for f in os.listdir(os.path.join(SOURCE, "resources", "agreement"))
                          if f.endswith("_" + code + ".txt")][0]
        with open(os.path.join(SOURCE, "resources", "agreement", agreement_file),
                  encoding="utf-8-sig") as f:
            first_line = next(line for line in f.read().splitlines() if line.strip())
        self.assertIn(first_line.translate(MARKS).strip(), content)

        bar = self.control(page, pyatspi.ROLE_SCROLL_BAR, "Licensing Agreement")
        value = bar.queryValue()
        # The line count comes after the first paint.
        self.assertTrue(wait_for(lambda: value.maximumValue > 20, 10), value.maximumValue)
        top = value.currentValue
        self.pump()
        self.announced.clear()
        self.wheel_down(text, 3)
        self.assertTrue(wait_for(lambda: value.currentValue > top, 10),
                        "the scroll bar's value did not follow the wheel")
        told = (pyatspi.ROLE_SCROLL_BAR, self.tr["Licensing Agreement"])
        self.assertTrue(wait_for(lambda: self.pump() or told in self.announced, 10),
                        "the scrolling was not announced: %s" % self.announced)
        self.click(buttons["I Agree"])

    def check_setting(self):
        page = self.page(pyatspi.ROLE_LABEL, "Welcome to Pilvo")
        self.assertTrue(page, "I Agree did not lead to the setting page")
        self.control(page, pyatspi.ROLE_PUSH_BUTTON, "Cancel")
        self.control(page, pyatspi.ROLE_PUSH_BUTTON, "Exit")
        install = self.control(page, pyatspi.ROLE_PUSH_BUTTON, "Install")
        self.assertFalse(self.has_state(install, pyatspi.STATE_ENABLED),
                         "Install is told enabled while the address is awaited")
        self.control(page, pyatspi.ROLE_LABEL, "Installation Location")
        self.control(page, pyatspi.ROLE_TEXT, "Installation Location")
        self.control(page, pyatspi.ROLE_LABEL, LANGUAGE_LABEL)
        box = self.control(page, pyatspi.ROLE_COMBO_BOX, LANGUAGE_LABEL)
        self.assertIsNone(self.find(page, pyatspi.ROLE_LIST), "the closed list is told shown")

        # Another language, then the page's own again: each time the list closes, and the box
        # and the list tell the choice.
        original = box.queryText().getText(0, -1)
        self.choose_language(page, box, lambda names: 1 if names[0] == original else 0)
        self.choose_language(page, box, lambda names: names.index(original))
        self.assertEqual(original, box.queryText().getText(0, -1))

        self.assertTrue(wait_for(lambda: self.has_state(install, pyatspi.STATE_ENABLED), 30),
                        "Install never came alive")
        self.click(install)

    def choose_language(self, page, box, pick):
        """Opens the list with the box, checks its items and clicks the one pick chooses."""
        self.click(box)
        lists = wait_for(lambda: self.find_all(page, pyatspi.ROLE_LIST, self.tr[LANGUAGE_LABEL]),
                         10)
        self.assertEqual(1, len(lists or []), "the open list is not told" + self.dump(page))
        items = self.find_all(lists[0], pyatspi.ROLE_LIST_ITEM)
        self.assertEqual(len(LANGUAGE_COLUMNS), len(items), self.dump(lists[0]))
        names = [item.name for item in items]
        self.assertEqual([box.queryText().getText(0, -1)], self.selected(items))
        chosen = items[pick(names)]
        self.click(chosen)
        self.assertTrue(wait_for(lambda: box.queryText().getText(0, -1) == chosen.name, 10),
                        "the chosen item was not the one clicked")
        self.assertEqual([chosen.name], self.selected(items))
        self.assertTrue(wait_for(lambda: self.find(page, pyatspi.ROLE_LIST) is None, 10),
                        "the closed list is still told shown" + self.dump(page))

    def selected(self, items):
        return [item.name for item in items if self.has_state(item, pyatspi.STATE_SELECTED)]

    def check_install(self):
        page = self.page(pyatspi.ROLE_PROGRESS_BAR, "Downloading")
        self.assertTrue(page, "Install did not lead to the install page" +
                        self.dump(self.application()))
        bar = self.control(page, pyatspi.ROLE_PROGRESS_BAR, "Downloading")
        value = bar.queryValue()
        self.assertEqual(100, value.maximumValue)
        # The value moves with the percentage the page shows, and its changes are announced.
        self.assertTrue(wait_for(lambda: self.shown_percent(page, value), PAGE_SECONDS),
                        "the progress bar's value does not follow the page's" + self.dump(page))
        told = (pyatspi.ROLE_PROGRESS_BAR, self.tr["Downloading"])
        self.assertTrue(wait_for(lambda: self.pump() or told in self.announced, 20),
                        "no change of the progress was announced: %s" % self.announced)

        close = self.control(page, pyatspi.ROLE_PUSH_BUTTON, "Exit")
        extents = close.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((24, 24), (extents.width, extents.height))
        self.assertTrue([n for n in self.find_all(page, pyatspi.ROLE_IMAGE) if n.name == "Pilvo"],
                        "the logo is not told" + self.dump(page))
        captions = {self.tr[key] for key in CAPTIONS}
        self.assertTrue(wait_for(lambda: [n for n in self.find_all(page, pyatspi.ROLE_LABEL)
                                          if n.name in captions], 20),
                        "no slide caption is told" + self.dump(page))

    def shown_percent(self, page, value):
        """True once the bar's value is above 0 and the status line shows the same."""
        current = int(value.currentValue)
        if current <= 0:
            return False
        for label in self.find_all(page, pyatspi.ROLE_LABEL):
            text = label.name.translate(MARKS)
            percent = re.search(r"(\d+)%", text)
            if self.tr["Downloading"] in text and percent:
                return int(percent.group(1)) == current
        return False

    def walk_pages(self, code):
        self.tr = translations(code)
        self.start(code)
        self.check_agreement(code)
        self.check_setting()
        self.check_install()

    def test_english(self):
        self.walk_pages("en")

    def test_arabic(self):
        self.walk_pages("ar")


if __name__ == "__main__":
    unittest.main()
