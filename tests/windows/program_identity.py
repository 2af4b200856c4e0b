#!/usr/bin/env python3
"""What the built PilvoInstaller.exe declares to Windows, read back from its resources: its
manifest (execution level, supported systems, common controls, processor, per-monitor DPI
awareness), the toolkit's resources beside it, the version resource Properties shows, the
libraries the loader resolves before the program runs, and its signature.

Run by CTest from the Windows build tree; the environment names the build tree and the
project's version."""
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import pe_resources
from known_dlls import is_known
from pe_resources import Program

BUILD = os.environ["KV_WINDOWS_BUILD"]
VERSION = os.environ["KV_VERSION"]
PUBLISHER = os.environ["KV_PACKAGE_PUBLISHER"]
# The roots the program's signer must chain to: the tree's test root, unless the build was
# given a real certificate.
SIGNER_ROOTS = os.environ["KV_SIGNER_ROOTS"]
INSTALLER = os.path.join(BUILD, "PilvoInstaller.exe")
# A web installer is the first thing a user downloads and waits for.
SHIPPED_LIMIT = 7 * 1024 * 1024

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
COMMON_CONTROLS = "Microsoft.Windows.Common-Controls"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"


def four_numbers(version):
    parts = version.split(".")
    return ".".join(parts + ["0"] * (4 - len(parts)))


class ProgramIdentity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program(INSTALLER)

    def manifest(self):
        manifests = self.program.named(pe_resources.RT_MANIFEST)
        # One manifest, the one the loader reads for a program (id 1): the toolkit's is gone.
        self.assertEqual([1], list(manifests))
        languages = manifests[1]
        self.assertEqual(1, len(languages))
        return ElementTree.fromstring(next(iter(languages.values())))

    def test_the_manifest_declares_what_the_program_needs(self):
        manifest = self.manifest()
        identity = manifest.find("{%s}assemblyIdentity" % ASM_V1)
        self.assertIsNotNone(identity)
        self.assertEqual(self.program.machine, identity.get("processorArchitecture"))
        self.assertEqual(four_numbers(VERSION), identity.get("version"))

        levels = manifest.findall(".//{%s}requestedExecutionLevel" % ASM_V3)
        self.assertEqual([("asInvoker", "false")], [(e.get("level"), e.get("uiAccess"))
                                                    for e in levels])

        systems = [e.get("Id") for e in manifest.iter("{%s}supportedOS" % COMPATIBILITY)]
        self.assertEqual([WINDOWS_10_AND_11], systems)

        dependencies = [e for e in manifest.iter("{%s}assemblyIdentity" % ASM_V1)
                        if e.get("name") == COMMON_CONTROLS]
        self.assertEqual(1, len(dependencies))
        self.assertEqual("6.0.0.0", dependencies[0].get("version"))
        self.assertEqual("6595b64144ccf1df", dependencies[0].get("publicKeyToken"))
        self.assertIn(dependencies[0].get("processorArchitecture"), [self.program.machine, "*"])

    def test_the_manifest_declares_per_monitor_dpi_awareness(self):
        # Each setting counts only in its own namespace, inside asm.v3's windowsSettings.
        settings = self.manifest().findall("{%s}application/{%s}windowsSettings" % (ASM_V3, ASM_V3))
        self.assertEqual(1, len(settings))
        values = {e.tag: (e.text or "").strip() for e in settings[0]}
        self.assertEqual({"{%s}dpiAware" % SETTINGS_2005: "true/pm",
                          "{%s}dpiAwareness" % SETTINGS_2016: "PerMonitorV2"}, values)

    def test_the_icon_and_the_toolkits_resources_are_kept(self):
        # The shell shows the first icon group in the order of names: ours.
        icons = self.program.named(pe_resources.RT_GROUP_ICON)
        self.assertEqual("AAA_PILVO", sorted(n for n in icons if isinstance(n, str))[0])
        self.assertIn("WXCURSOR_HAND", self.program.named(pe_resources.RT_GROUP_CURSOR))
        self.assertIn("WXBITMAP_STD_COLOURS", self.program.named(pe_resources.RT_BITMAP))

    def test_the_loader_resolves_only_known_system_libraries(self):
        # Any other library must be delay-loaded: resolved before WinMain restricts library
        # search, it would be taken from the program's folder first.
        imported = self.program.imported_libraries()
        self.assertIn("KERNEL32.dll", imported)
        self.assertEqual([], [name for name in imported if not is_known(name)])

    def test_the_program_is_signed_by_the_publisher(self):
        verified = subprocess.run(["osslsigncode", "verify", "-CAfile", SIGNER_ROOTS,
                                   "-in", INSTALLER], capture_output=True, text=True, timeout=60)
        report = verified.stdout + verified.stderr
        self.assertEqual(0, verified.returncode, report)
        self.assertIn("Signature verification: ok", report)
        signer = re.search(r"Signer's certificate:\s*-+\s*Signer #0:\s*Subject: (.*)", report)
        self.assertIsNotNone(signer, report)
        self.assertRegex(signer.group(1), r"CN\s*=\s*%s$" % re.escape(PUBLISHER))

    def test_the_program_as_shipped_stays_under_seven_mib(self):
        with tempfile.TemporaryDirectory() as folder:
            stripped = os.path.join(folder, "PilvoInstaller.exe")
            subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, INSTALLER], check=True)
            size = os.path.getsize(stripped)
        self.assertLessEqual(size, SHIPPED_LIMIT, "%.2f MiB stripped" % (size / 1048576))

    def test_the_version_resource_names_the_program(self):
        versions = self.program.named(pe_resources.RT_VERSION)
        self.assertEqual([1], list(versions))
        key, fixed, children = pe_resources.version_node(next(iter(versions[1].values())))
        self.assertEqual("VS_VERSION_INFO", key)
        self.assertEqual((four_numbers(VERSION),) * 2, pe_resources.fixed_versions(fixed))

        blocks = {k: nodes for k, _, nodes in children}
        tables = blocks["StringFileInfo"]
        self.assertEqual(1, len(tables))
        table_key, _, entries = tables[0]
        strings = {k: v for k, v, _ in entries}
        self.assertEqual({
            "CompanyName": "Pilvo Software",
            "ProductName": "Pilvo",
            "FileDescription": "Pilvo web installer",
            "FileVersion": four_numbers(VERSION),
            "ProductVersion": four_numbers(VERSION),
            "OriginalFilename": "PilvoInstaller.exe",
            "InternalName": "PilvoInstaller",
        }, {k: v for k, v in strings.items() if k != "LegalCopyright"})
        self.assertRegex(strings.get("LegalCopyright", ""), r"^Copyright \(C\) \d{4} Pilvo")

        # Properties shows the strings of the language and code page the translation names.
        (_, translation, _), = blocks["VarFileInfo"]
        language, code_page = int.from_bytes(translation[:2], "little"), \
            int.from_bytes(translation[2:4], "little")
        self.assertEqual("%04X%04X" % (language, code_page), table_key.upper())


if __name__ == "__main__":
    unittest.main(verbosity=2)
