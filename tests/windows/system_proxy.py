#!/usr/bin/env python3
"""The system's proxy in the Windows program: the prefix's Internet Options (the user's
DefaultConnectionSettings, which WinHTTP reads) name a real proxy, tinyproxy on loopback with
its own configuration and log in the test's folder. A small client fetches through the web
layer (kv_proxy_request), one run per setting, and one whole install goes through the proxy.

The Internet Options are the test's only while it runs: the value it replaces is put back.
Run by CTest from the Windows build tree (labels windows, e2e).
"""
import os
import socket
import struct
import subprocess
import unittest

import install_flow
from install_flow import WindowsInstaller
from wine_desktop import wait_for

CLIENT = os.environ["KV_PROXY_REQUEST"]
CONNECTIONS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections"
SETTINGS = "DefaultConnectionSettings"
FILE, FILE_BYTES = "proxy-check.bin", 300000
# The flags of DefaultConnectionSettings.
DIRECT, FIXED_PROXY, SCRIPT_ADDRESS = 1, 2, 4


def connection_settings(flags, proxy="", bypass="", script=""):
    """The binary value Internet Options keep: version, change counter, flags, then the fixed
    proxy, its exceptions and the script's address, each a length and its bytes."""
    def text(value):
        data = value.encode()
        return struct.pack("<I", len(data)) + data
    return (struct.pack("<III", 0x46, 1, flags) + text(proxy) + text(bypass) + text(script) +
            bytes(32))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Tinyproxy:
    """tinyproxy in the foreground on a loopback port of its own, stopped by stop()."""

    def __init__(self, folder, basic_auth=False):
        os.makedirs(folder, exist_ok=True)
        self.port = free_port()
        self.log_path = os.path.join(folder, "tinyproxy.log")
        config = os.path.join(folder, "tinyproxy.conf")
        with open(config, "w") as f:
            f.write("Port %d\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 60\nMaxClients 20\n"
                    "LogLevel Info\nLogFile \"%s\"\n" % (self.port, self.log_path))
            if basic_auth:
                f.write("BasicAuth someone secret\n")
        self.process = subprocess.Popen(["tinyproxy", "-d", "-c", config],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.5).close()
                return True
            except OSError:
                return self.process.poll() is not None
        if not wait_for(listening, 10) or self.process.poll() is not None:
            raise RuntimeError("tinyproxy did not start")

    def address(self):
        return "127.0.0.1:%d" % self.port

    def requests(self):
        """The requests it was asked to carry: "CONNECT host:port" or "GET http://..."."""
        try:
            with open(self.log_path) as f:
                lines = f.read().splitlines()
        except OSError:
            return []
        marker = "Request (file descriptor"
        return [line.split("): ", 1)[1].rsplit(" HTTP/", 1)[0] for line in lines
                if marker in line and "): " in line]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class SystemProxy(WindowsInstaller):
    """Inherits the local vendor, the private display and the program's side of the prefix."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.saved_settings = cls.query_settings()

    @classmethod
    def tearDownClass(cls):
        cls.restore_settings()
        super().tearDownClass()

    @classmethod
    def reg(cls, *args):
        return subprocess.run([install_flow.WINE_RUN, "reg"] + list(args), capture_output=True,
                              text=True, timeout=60)

    @classmethod
    def query_settings(cls):
        for line in cls.reg("query", CONNECTIONS, "/v", SETTINGS).stdout.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[0] == SETTINGS:
                return parts[2]
        return None

    @classmethod
    def restore_settings(cls):
        if cls.saved_settings is None:
            cls.reg("delete", CONNECTIONS, "/v", SETTINGS, "/f")
        else:
            cls.reg("add", CONNECTIONS, "/v", SETTINGS, "/t", "REG_BINARY", "/d",
                    cls.saved_settings, "/f")

    def set_options(self, flags, proxy="", bypass="", script=""):
        # Put back after each test, so a later test in the prefix meets none of them.
        self.addCleanup(self.restore_settings)
        value = connection_settings(flags, proxy, bypass, script).hex()
        result = self.reg("add", CONNECTIONS, "/v", SETTINGS, "/t", "REG_BINARY", "/d", value,
                          "/f")
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertEqual(value, (self.query_settings() or "").lower())

    def environment(self):
        env = super().environment()
        # Only the system's setting may name a proxy here.
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                     "ALL_PROXY", "no_proxy", "NO_PROXY"):
            env.pop(name, None)
        return env

    def proxy(self, basic_auth=False):
        proxy = Tinyproxy(os.path.join(self.target, "proxy"), basic_auth)
        self.addCleanup(proxy.stop)
        return proxy

    def fetch(self, *urls):
        """Each address's outcome line from the client: "status N bytes M" or "failed ..."."""
        result = subprocess.run([install_flow.WINE_RUN, CLIENT] + list(urls), capture_output=True,
                                text=True, env=self.environment(), timeout=120)
        lines = dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)
        self.assertEqual(0, result.returncode, "no answer for every address: %s\nlog:\n%s"
                         % (result.stdout, self.log()[-3000:]))
        return [lines.get(url, "") for url in urls]

    def vendor_urls(self):
        """One file of the vendor's over https (as the program fetches) and over http."""
        with open(os.path.join(self.vendor.env["KV_VENDOR_FILES"], FILE), "wb") as f:
            f.write(os.urandom(FILE_BYTES))
        https = self.base() + "/files/" + FILE
        http = self.vendor.env["KV_VENDOR_HTTP"] + "/files/" + FILE
        return https, http

    def https_authority(self):
        return self.base().split("://", 1)[1].split("/", 1)[0]

    def write_script(self, answer):
        """A PAC file the vendor serves, answering the same for every address."""
        with open(os.path.join(self.vendor.env["KV_VENDOR_FILES"], "proxy.pac"), "w") as f:
            f.write('function FindProxyForURL(url, host) { return "%s"; }\n' % answer)
        return self.vendor.env["KV_VENDOR_HTTP"] + "/files/proxy.pac"

    def assert_fetched(self, outcome):
        self.assertEqual("status 200 bytes %d" % FILE_BYTES, outcome, self.log()[-3000:])

    # The cases.
    def test_a_fixed_proxy_carries_https_and_http(self):
        proxy = self.proxy()
        self.set_options(DIRECT | FIXED_PROXY, proxy.address())
        https, http = self.vendor_urls()
        for outcome in self.fetch(https, http):
            self.assert_fetched(outcome)
        self.assertIn("CONNECT " + self.https_authority(), proxy.requests())
        self.assertIn("GET " + http, proxy.requests())

    def test_an_exception_for_the_vendor_goes_direct(self):
        proxy = self.proxy()
        self.set_options(DIRECT | FIXED_PROXY, proxy.address(), "localhost;<local>")
        https, http = self.vendor_urls()
        for outcome in self.fetch(https, http):
            self.assert_fetched(outcome)
        # 127.0.0.1 is no exception: the proxy was in force.
        self.assertEqual(["GET " + http], proxy.requests())

    def test_a_pac_file_from_the_vendor_names_the_proxy(self):
        proxy = self.proxy()
        self.set_options(DIRECT | SCRIPT_ADDRESS, script=self.write_script(
            "PROXY " + proxy.address()))
        https, _ = self.vendor_urls()
        self.assert_fetched(self.fetch(https)[0])
        self.assertEqual(["CONNECT " + self.https_authority()], proxy.requests())

    def test_a_pac_files_direct_is_taken_when_its_proxy_is_unreachable(self):
        # A bound port that never listens refuses every connection.
        with socket.socket() as dead:
            dead.bind(("127.0.0.1", 0))
            dead_proxy = "127.0.0.1:%d" % dead.getsockname()[1]
            self.set_options(DIRECT | SCRIPT_ADDRESS, script=self.write_script(
                "PROXY %s; DIRECT" % dead_proxy))
            https, _ = self.vendor_urls()
            self.assert_fetched(self.fetch(https)[0])
        log = self.log()
        self.assertIn("Proxy for https://localhost: http://%s" % dead_proxy, log)
        self.assertIn("Proxy unreachable for %s, going direct" % https, log)

    def test_a_proxy_that_wants_a_password_fails_clearly(self):
        proxy = self.proxy(basic_auth=True)
        self.set_options(DIRECT | FIXED_PROXY, proxy.address())
        https, _ = self.vendor_urls()
        outcome = self.fetch(https)[0]
        self.assertTrue(outcome.startswith("failed The proxy http://%s asks for a sign-in"
                                           % proxy.address()), outcome)
        self.assertIn("407", outcome)
        self.assertIn("Proxy http://%s refused %s: 407" % (proxy.address(), https), self.log())

    def test_agree_choose_and_install_ends_with_the_product_installed_and_started(self):
        """The whole install with every request through the proxy."""
        proxy = self.proxy()
        self.set_options(DIRECT | FIXED_PROXY, proxy.address())
        super().test_agree_choose_and_install_ends_with_the_product_installed_and_started()
        self.assertIn("Proxy for https://localhost: http://%s (fixed proxy)" % proxy.address(),
                      self.log())
        self.assertIn("CONNECT " + self.https_authority(), proxy.requests())


# Only the proxy's cases run here; the inherited install is the one with the proxy.
for name in dir(WindowsInstaller):
    if name.startswith("test_") and name not in vars(SystemProxy):
        setattr(SystemProxy, name, None)
del WindowsInstaller

if __name__ == "__main__":
    unittest.main(verbosity=2)
