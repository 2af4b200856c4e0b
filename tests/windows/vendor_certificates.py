#!/usr/bin/env python3
"""The local vendor's certificates as the Windows program checks them under wine: every vendor
start makes a new CA and server certificate, and the program's libcurl (Schannel) must accept
each one against the CA file alone. Many starts' certificates are made and checked in one wine
process, since a fault in some signatures shows only now and then.

Run by CTest from the Windows build tree (label windows); the environment names the build tree,
the source tree, the wine prefix and the checking program (tools/kv_cert_chain.cpp).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

BUILD = os.environ["KV_WINDOWS_BUILD"]
SOURCE = os.environ["KV_SOURCE_DIR"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")
CHECK = os.environ["KV_CERT_CHAIN"]
STARTS = 80

sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures"))
import local_vendor  # noqa: E402


def windows_path(path):
    # Z: is wine's drive for the Linux root.
    return "Z:" + path.replace("/", "\\")


class VendorCertificates(unittest.TestCase):
    def test_the_windows_program_accepts_every_vendor_starts_certificates(self):
        os.makedirs(os.path.join(BUILD, "test-tmp"), exist_ok=True)
        root = tempfile.mkdtemp(prefix="vendor-certificates-", dir=os.path.join(BUILD, "test-tmp"))
        self.addCleanup(shutil.rmtree, root, True)
        folders = [os.path.join(root, "%03d" % i) for i in range(STARTS)]
        with ThreadPoolExecutor(max_workers=2) as pool:
            list(pool.map(local_vendor.make_certificates, folders))
        result = subprocess.run([WINE_RUN, CHECK] + [windows_path(f) for f in folders],
                                capture_output=True, text=True, timeout=300)
        lines = result.stdout.splitlines()
        self.assertEqual(STARTS, len(lines), result.stdout + result.stderr)
        refused = [line for line in lines if not line.endswith(" 0x00000000")]
        self.assertEqual([], refused, "chains refused (error mask 0x8: a signature that does "
                         "not verify)")


if __name__ == "__main__":
    unittest.main(verbosity=2)
