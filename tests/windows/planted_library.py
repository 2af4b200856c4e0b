#!/usr/bin/env python3
"""A library planted beside PilvoInstaller.exe, as in a Downloads folder, is never loaded:
a test library that leaves a mark when loaded is put beside a copy of the program as
msftedit.dll (which the toolkit loads by name for the agreement text), wine is told to prefer
a native msftedit.dll, and the program runs until its agreement page shows.

Run by CTest from the Windows build tree; the environment names the build tree, the source
tree, the wine prefix and the marker library."""
import os
import shutil
import subprocess
import tempfile
import unittest

from wine_desktop import PrivateDisplay, wait_for, windows_path

BUILD = os.environ["KV_WINDOWS_BUILD"]
SOURCE = os.environ["KV_SOURCE_DIR"]
MARKER_LIBRARY = os.environ["KV_MARKER_DLL"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
INSTALLER = os.path.join(BUILD, "PilvoInstaller.exe")
# Nothing listens here: the program's requests fail at once and stay on this machine.
NOWHERE = "http://127.0.0.1:9"
PAGE_SECONDS = 90


class PlantedLibrary(unittest.TestCase):
    def setUp(self):
        os.makedirs(os.path.join(BUILD, "test-tmp"), exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="planted-", dir=os.path.join(BUILD, "test-tmp"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.marker = os.path.join(self.folder, "loaded.txt")
        self.display = PrivateDisplay()
        self.addCleanup(self.display.stop)

    def environment(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display.name,
            "WINEDLLOVERRIDES": "msftedit=n,b",
            "KV_MARKER_FILE": windows_path(self.marker),
            "KV_API_BASE": NOWHERE,
            "KV_WEB_BASE": NOWHERE,
            "KV_TELEMETRY_BASE": NOWHERE,
        })
        return env

    def run_to_end(self, *command):
        process = subprocess.Popen([WINE_RUN] + list(command), env=self.environment(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            if process.poll() is None:
                process.kill()
                process.wait(10)
        self.addCleanup(stop)
        return process

    def agreement_page_shown(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Pilvo$"],
                               capture_output=True, text=True, env=self.environment(),
                               timeout=20)
        return bool(found.stdout.split())

    def test_the_marker_library_marks_a_load(self):
        """The fixture itself: loaded by its path, the library leaves its mark."""
        library = os.path.join(self.folder, "marker.dll")
        shutil.copy(MARKER_LIBRARY, library)
        self.run_to_end("rundll32", windows_path(library) + ",KvMarkerLoad").wait(60)
        self.assertTrue(os.path.exists(self.marker))

    def test_a_library_beside_the_program_is_not_loaded(self):
        program = os.path.join(self.folder, "PilvoInstaller.exe")
        shutil.copy(INSTALLER, program)
        shutil.copy(MARKER_LIBRARY, os.path.join(self.folder, "msftedit.dll"))
        self.run_to_end(program)
        wait_for(lambda: self.agreement_page_shown() or os.path.exists(self.marker),
                 PAGE_SECONDS)
        if os.path.exists(self.marker):
            with open(self.marker, errors="replace") as f:
                self.fail("the planted msftedit.dll was loaded by " + f.read())
        self.assertTrue(self.agreement_page_shown(), "the agreement page did not show")


if __name__ == "__main__":
    unittest.main(verbosity=2)
