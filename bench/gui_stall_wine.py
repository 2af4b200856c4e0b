#!/usr/bin/env python3
"""The Windows half of kv_gui_stall_bench: one whole installation of a Windows build tree's
PilvoInstaller.exe under wine, in that tree's test prefix (its Windows tests make it and trust
the test publisher's root there: run `ctest -L win32` in the tree once first), on a private X
server, against the local vendor serving a large package signed by the test publisher. The
program writes its GUI thread's lateness to --out.

    gui_stall_wine.py --tree BUILD_WINDOWS [--installer EXE] --mib N --out FILE

--installer runs another build's PilvoInstaller.exe in the tree's prefix, against the tree's
demo package and test publisher (to compare two versions of the program).

The display gets a window manager (evilwm: apt-get install evilwm), as every desktop has one:
without it wine waits 2 s at each page change for the window manager's answer about the page
it hides ("wait_for_withdrawn_state ... wait timed out" with WINEDEBUG=+event), which is no
wait of the program's. Without evilwm the run goes on and says so.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "windows"))

from wine_desktop import PrivateDisplay, wait_for, windows_path  # noqa: E402
from wine_vendor import Vendor, address_step  # noqa: E402

PACKAGE = "PilvoSetup_2.1.0_x64.exe"
BUTTON = (772, 535)  # "I Agree" and "Install", in the pages' client coordinates
DWELL_SECONDS = 3


def make_package(tree, folder, mib):
    """The demo package with random bytes after it, then signed: it still installs, and
    every byte is downloaded and checked."""
    padded = os.path.join(folder, "padded.exe")
    with open(os.path.join(tree, "demo", PACKAGE), "rb") as f:
        demo = f.read()
    with open(padded, "wb") as out:
        out.write(demo)
        block = os.urandom(1024 * 1024)
        for _ in range(max(0, mib * 1024 * 1024 - len(demo)) // len(block) + 1):
            out.write(block)
    pki = os.path.join(tree, "test-publisher")
    signed = os.path.join(folder, "files", PACKAGE)
    subprocess.run(["osslsigncode", "sign", "-certs", os.path.join(pki, "publisher.pem"),
                    "-key", os.path.join(pki, "publisher.key"), "-in", padded, "-out", signed],
                   check=True, stdout=subprocess.DEVNULL)
    os.remove(padded)


def start_window_manager(display):
    if not shutil.which("evilwm"):
        print("no window manager (evilwm): wine waits 2 s at each page change", file=sys.stderr)
        return None
    # Xvfb has no font files: "fixed" is built in.
    return subprocess.Popen(["evilwm", "--display", display.name, "-fn", "fixed"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(args, work):
    prefix = os.path.join(args.tree, "wineprefix")
    if not os.path.isdir(prefix):
        raise RuntimeError("no wine prefix in %s: run its Windows tests first" % args.tree)
    subprocess.run([os.path.join(SOURCE, "scripts", "wine-session.sh"), "start"],
                   env=dict(os.environ, WINEPREFIX=prefix), check=True)
    os.makedirs(os.path.join(work, "vendor", "files"))
    make_package(args.tree, os.path.join(work, "vendor"), args.mib)
    vendor = Vendor(os.path.join(work, "vendor"))
    display = PrivateDisplay()
    manager = start_window_manager(display)
    base = vendor.base()
    # Its usual answer names the package by 127.0.0.1, which Schannel does not match.
    vendor.script("/v1/app/get_software",
                  [address_step(base + "/files/" + PACKAGE, repeat=20)])
    env = dict(os.environ, DISPLAY=display.name, WINEPREFIX=prefix,
               KV_API_BASE=base, KV_WEB_BASE=base, KV_TELEMETRY_BASE=base,
               KV_CA_FILE=windows_path(vendor.env["KV_CA_FILE"]),
               KV_INSTALL_ROOT=windows_path(os.path.join(work, "programs")),
               KV_DEMO_INSTALL_MS="3000", KV_GUI_STALL_LOG=windows_path(args.out))
    installer = subprocess.Popen([os.path.join(SOURCE, "scripts", "wine-run.sh"),
                                  args.installer], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def xdotool(*words):
        return subprocess.run(["xdotool"] + list(words), capture_output=True, text=True,
                              env=env, timeout=20).stdout

    # A page is told from the one before it by being shown while that one is not: wine may
    # give a new window the number of one that is gone.
    def new_page(previous, seconds):
        def fresh():
            for window in xdotool("search", "--onlyvisible", "--name", "^Pilvo$").split():
                if int(window) != previous:
                    return int(window)
            return None
        return wait_for(fresh, seconds)

    try:
        page = None
        for step in ("agreement", "setting"):
            page = new_page(page, 120)
            if page is None:
                raise RuntimeError("the %s page did not appear" % step)
            time.sleep(DWELL_SECONDS)  # the page's own work after its first paint
            # "Install" may still wait for the package address: click until the page changes.
            # Once the page is gone the next one may take seconds to show: no more clicks.
            def lead_on():
                shown = xdotool("search", "--onlyvisible", "--name", "^Pilvo$").split()
                if str(page) in shown:
                    xdotool("mousemove", "--sync", "--window", str(page), str(BUTTON[0]),
                            str(BUTTON[1]), "click", "1")
                return new_page(page, 1)
            if not wait_for(lead_on, 60, step=0):
                raise RuntimeError("the %s page did not lead on" % step)
        if installer.wait(15 * 60) != 0:
            raise RuntimeError("the installation did not end with 0")
    finally:
        if installer.poll() is None:
            installer.kill()
            installer.wait(10)
        if manager:
            manager.terminate()
            manager.wait(10)
        display.stop()
        vendor.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True)
    parser.add_argument("--mib", type=int, default=512)
    parser.add_argument("--out", required=True)
    parser.add_argument("--installer")
    args = parser.parse_args()
    args.tree = os.path.abspath(args.tree)
    args.installer = os.path.abspath(args.installer or
                                     os.path.join(args.tree, "PilvoInstaller.exe"))
    args.out = os.path.abspath(args.out)
    os.makedirs(os.path.join(args.tree, "test-tmp"), exist_ok=True)
    work = tempfile.mkdtemp(prefix="gui-stall-", dir=os.path.join(args.tree, "test-tmp"))
    try:
        run(args, work)
    except (RuntimeError, OSError, subprocess.SubprocessError) as error:
        print("wine run: %s" % error, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
