"""What the tests of the Windows program share: a private X server for the program's windows,
waiting with a deadline, and wine's name for a Linux path."""
import os
import subprocess
import time


def wait_for(condition, seconds, step=0.1):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(step)


def windows_path(path):
    # Z: is wine's drive for the Linux root.
    return "Z:" + path.replace("/", "\\")


class PrivateDisplay:
    """An Xvfb of our own, so clicks and screenshots meet nobody else's windows."""

    # Wine takes the screen's size from the display its desktop process started on, which
    # may be any test's: each has room for a page at 200 %.
    def __init__(self, screen="2400x1800x24"):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen,
             "-nolisten", "tcp", "-nolock"],
            pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as answer:
            number = answer.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def clients(self):
        """The processes that still use this display: wine's desktop process among them."""
        marker = b"DISPLAY=" + self.name.encode()
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or int(pid) == self.process.pid:
                continue
            try:
                with open("/proc/" + pid + "/environ", "rb") as f:
                    if marker in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                pass
        return found

    def stop(self):
        # Wine's desktop process ends on its own a moment after the last program. Killed by
        # its display going away instead, it leaves the desktop's shell registered but dead,
        # and every later program of the prefix finds no shell.
        wait_for(lambda: not self.clients(), 20, step=0.2)
        self.process.terminate()
        self.process.wait(10)
