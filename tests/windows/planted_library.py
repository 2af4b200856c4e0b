#!/usr/bin/env python3
"""A library planted beside PilvoInstaller.exe, as in a Downloads folder, is never loaded:
a test library that leaves a mark when loaded is put beside a copy of the program under the
name of every library the program imports or delay-loads that is not one of the system's
KnownDLLs, and as msftedit.dll (which the toolkit loads by name for the agreement text); wine
is told to prefer native libraries of those names, and the program runs until its agreement
page shows.

Run by CTest from the Windows build tree; the environment names the build tree, the source
tree, the wine prefix, the marker library and the libraries the program delay-loads."""
import os
import shutil
import subprocess
import tempfile
import unittest

from known_dlls import is_known
from pe_resources import Program
from wine_desktop import PrivateDisplay, wait_for, windows_path

BUILD = os.environ["KV_WINDOWS_BUILD"]
SOURCE = os.environ["KV_SOURCE_DIR"]
MARKER_LIBRARY = os.environ["KV_MARKER_DLL"]
DELAY_LOADED = [name for name in os.environ["KV_DELAY_LOADED_DLLS"].split(",") if name]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
INSTALLER = os.path.join(BUILD, "PilvoInstaller.exe")
# Nothing listens here: the program's requests fail at once and stay on this machine.
NOWHERE = "http://127.0.0.1:9"
PAGE_SECONDS = 90
SYSTEM32 = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "system32")


def loaded_by_wines_known_dlls():
    """What wine's own copies of the KnownDLLs take through the program's search path while the
    program is loaded, before its first instruction: the libraries outside the KnownDLLs that
    they import (wine's comdlg32 imports comctl32.dll and winspool.drv, its user32
    version.dll), and uxtheme.dll, which wine's user32 loads by name as it starts. Windows
    resolves a KnownDLL's imports as known too and loads its theme library by full path, so
    under wine a planted copy of these says nothing about the program."""
    found = {"uxtheme.dll"}
    seen = set()
    waiting = [name.lower() for name in Program(INSTALLER).imported_libraries() if is_known(name)]
    while waiting:
        name = waiting.pop()
        path = os.path.join(SYSTEM32, name)
        if name in seen or not os.path.exists(path):
            continue
        seen.add(name)
        for imported in Program(path).imported_libraries():
            if is_known(imported):
                waiting.append(imported.lower())
            else:
                found.add(imported.lower())
    return found


def planted_names():
    """Every library the program may ask for by name outside the KnownDLLs."""
    names = Program(INSTALLER).imported_libraries() + DELAY_LOADED + ["msftedit.dll"]
    names = {name.lower() for name in names if not is_known(name)}
    return sorted(names - loaded_by_wines_known_dlls())


def native_first(names):
    # wine names a module by its file name without ".dll" (winspool.drv keeps its own).
    modules = [name[:-4] if name.endswith(".dll") else name for name in names]
    return ",".join(modules) + "=n,b"


class PlantedLibrary(unittest.TestCase):
    def setUp(self):
        os.makedirs(os.path.join(BUILD, "test-tmp"), exist_ok=True)
        self.folder = tempfile.mkdtemp(prefix="planted-", dir=os.path.join(BUILD, "test-tmp"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.marker = os.path.join(self.folder, "loaded.txt")
        self.display = PrivateDisplay()
        self.addCleanup(self.display.stop)

    def environment(self, planted=("msftedit.dll",)):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display.name,
            "WINEDLLOVERRIDES": native_first(planted),
            "KV_MARKER_FILE": windows_path(self.marker),
            "KV_API_BASE": NOWHERE,
            "KV_WEB_BASE": NOWHERE,
            "KV_TELEMETRY_BASE": NOWHERE,
        })
        return env

    def run_to_end(self, *command, planted=("msftedit.dll",)):
        process = subprocess.Popen([WINE_RUN] + list(command), env=self.environment(planted),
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

    def test_no_library_beside_the_program_is_loaded(self):
        program = os.path.join(self.folder, "PilvoInstaller.exe")
        shutil.copy(INSTALLER, program)
        planted = planted_names()
        # The libraries the loader resolved before the fix, and the one the toolkit loads.
        self.assertTrue({"crypt32.dll", "oleacc.dll", "wintrust.dll", "msftedit.dll"}
                        <= set(planted), planted)
        for name in planted:
            shutil.copy(MARKER_LIBRARY, os.path.join(self.folder, name))
        self.run_to_end(program, planted=planted)
        wait_for(lambda: self.agreement_page_shown() or os.path.exists(self.marker),
                 PAGE_SECONDS)
        if os.path.exists(self.marker):
            with open(self.marker, errors="replace") as f:
                self.fail("planted libraries were loaded:\n" + f.read())
        self.assertTrue(self.agreement_page_shown(), "the agreement page did not show")


if __name__ == "__main__":
    unittest.main(verbosity=2)
