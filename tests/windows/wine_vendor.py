"""The local vendor on loopback and a private X server, shared by the Windows tests and the
wine stall benchmark that start the real PilvoInstaller.exe against it."""
import json
import os
import shutil
import sys
import tempfile
import unittest

from wine_desktop import PrivateDisplay, windows_path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "fixtures"))
import vendor_client  # noqa: E402
from vendor_client import answer_step  # noqa: E402


class Vendor(vendor_client.Vendor):
    def base(self):
        """The vendor's address for the Windows program: curl's Schannel backend (Debian's
        7.88) matches only DNS names of the server certificate once a CA file is given, so
        the program asks for localhost, which the certificate names beside 127.0.0.1."""
        return self.env["KV_API_BASE"].replace("127.0.0.1", "localhost")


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
