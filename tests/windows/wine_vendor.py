"""The local vendor on loopback and a private X server, shared by the Windows tests and the
wine stall benchmark that start the real PilvoInstaller.exe against it."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from wine_desktop import PrivateDisplay, wait_for, windows_path

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Vendor:
    """tests/fixtures/local_vendor.py on loopback, stopped by stop()."""

    def __init__(self, folder):
        self.folder = folder
        self.process = subprocess.Popen(
            [sys.executable, "-B", os.path.join(SOURCE, "tests", "fixtures", "local_vendor.py"),
             "--dir", folder, "--parent", str(os.getpid())],
            stdout=subprocess.DEVNULL)
        env_file = os.path.join(folder, "vendor.env")
        if not wait_for(lambda: os.path.exists(env_file) or self.process.poll() is not None, 30) \
                or not os.path.exists(env_file):
            self.process.kill()
            raise RuntimeError("the local vendor did not start")
        with open(env_file) as f:
            self.env = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)

    def base(self):
        """The vendor's address for the Windows program: curl's Schannel backend (Debian's
        7.88) matches only DNS names of the server certificate once a CA file is given, so
        the program asks for localhost, which the certificate names beside 127.0.0.1."""
        return self.env["KV_API_BASE"].replace("127.0.0.1", "localhost")

    def control(self, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        with urllib.request.urlopen(self.env["KV_VENDOR_FIXTURE"] + path, data, timeout=10) as r:
            return r.read()

    def script(self, path, steps):
        self.control("/_fixture/script", {"path": path, "steps": steps})

    def telemetry(self):
        """(action, properties) of every event the program sent, in order."""
        prefix, suffix = "data_list=", "&is_base64=1&gzip=0"
        events = []
        for request in json.loads(self.control("/_fixture/requests")):
            if request["path"].split("?")[0] != "/v1/event/send":
                continue
            body = base64.b64decode(request["body_b64"]).decode()
            if body.startswith(prefix) and body.endswith(suffix):
                event = json.loads(base64.b64decode(body[len(prefix):-len(suffix)]))[0]
                events.append((event["$action"], event["$properties"]))
        return events


def answer_step(body, content_type="application/octet-stream", delay_ms=0, drip_bytes=0,
                status=200, repeat=1):
    """One scripted answer of the vendor; with drip_bytes the body comes that many bytes every
    100 ms."""
    return {"status": status, "headers": {"Content-Type": content_type},
            "body_b64": base64.b64encode(body).decode(), "repeat": repeat,
            "drip_bytes": drip_bytes, "drip_ms": 100 if drip_bytes else 0,
            "delay_ms": delay_ms, "no_length": False}


def address_step(package_url, delay_ms=0, status=200, repeat=1):
    """The vendor API's answer naming the package."""
    answer = {"code": 0, "data": {"package_url": package_url}}
    return answer_step(json.dumps(answer).encode(), "application/json", delay_ms,
                       status=status, repeat=repeat)


class VendorCase(unittest.TestCase):
    """Tests that start the program on a private X server against one vendor for the class,
    each with an installation folder of its own under the class's folder in the build tree."""
    BUILD = None
    FOLDER_PREFIX = "wine-"

    @classmethod
    def setUpClass(cls):
        os.makedirs(os.path.join(cls.BUILD, "test-tmp"), exist_ok=True)
        cls.root = tempfile.mkdtemp(prefix=cls.FOLDER_PREFIX,
                                    dir=os.path.join(cls.BUILD, "test-tmp"))
        cls.display = PrivateDisplay()
        cls.vendor = Vendor(os.path.join(cls.root, "vendor"))

    @classmethod
    def tearDownClass(cls):
        cls.vendor.stop()
        cls.display.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.installer = None
        self.target = tempfile.mkdtemp(prefix="target-", dir=self.root)

    def tearDown(self):
        if self.installer and self.installer.poll() is None:
            self.installer.kill()
            self.installer.wait(10)

    def base(self):
        return self.vendor.base()

    def environment(self):
        """The program's environment: this display and vendor, this test's folder, and the
        short waits of a test build."""
        env = dict(os.environ)
        env.update({"DISPLAY": self.display.name, "KV_API_BASE": self.base(),
                    "KV_WEB_BASE": self.base(), "KV_TELEMETRY_BASE": self.base(),
                    "KV_CA_FILE": windows_path(self.vendor.env["KV_CA_FILE"]),
                    "KV_INSTALL_ROOT": windows_path(self.target), "KV_TIME_SCALE": "0.25",
                    "KV_DEMO_INSTALL_MS": "1500"})
        return env
