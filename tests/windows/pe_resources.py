"""The resources and the imported libraries of a Windows program, read straight from its file
(PE/COFF), and the parts of a version resource: enough to check what a built program declares
without running it."""
import struct

RT_CURSOR, RT_BITMAP, RT_ICON, RT_GROUP_CURSOR, RT_GROUP_ICON = 1, 2, 3, 12, 14
RT_VERSION, RT_MANIFEST = 16, 24
MACHINES = {0x14C: "x86", 0x8664: "amd64", 0xAA64: "arm64"}


class Program:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(path + " is not a PE file")
        machine, sections, _, _, _, optional_size = struct.unpack_from("<HHIIIH", self.data,
                                                                      pe + 4)
        self.machine = MACHINES.get(machine, hex(machine))
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.import_rva = struct.unpack_from("<I", self.data, directories + 1 * 8)[0]
        self.resource_rva = struct.unpack_from("<I", self.data, directories + 2 * 8)[0]
        self.sections = []
        for i in range(sections):
            header = optional + optional_size + 40 * i
            size, rva, raw_size, raw = struct.unpack_from("<IIII", self.data, header + 8)
            self.sections.append((rva, max(size, raw_size), raw))
        self.resources = self._directory(0) if self.resource_rva else {}

    def _offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address %#x is in no section" % rva)

    def _text(self, rva):
        start = self._offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_libraries(self):
        """The DLLs the loader resolves before the program's first instruction, as named in
        the import directory."""
        names = []
        at = self._offset(self.import_rva) if self.import_rva else None
        while at is not None:
            lookup, _, _, name, thunks = struct.unpack_from("<5I", self.data, at)
            if not (lookup or name or thunks):
                break
            names.append(self._text(name))
            at += 20
        return names

    def _directory(self, at):
        """{id or name: subtree or bytes} of the resource directory at this offset."""
        base = self._offset(self.resource_rva)
        named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
        tree = {}
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
            if name & 0x80000000:
                where = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, where)[0]
                name = self.data[where + 2:where + 2 + 2 * length].decode("utf-16-le")
            if target & 0x80000000:
                tree[name] = self._directory(target & 0x7FFFFFFF)
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                start = self._offset(rva)
                tree[name] = self.data[start:start + size]
        return tree

    def named(self, kind):
        """{name: {language: bytes}} of one resource type; empty when there is none."""
        return self.resources.get(kind, {})


def _align(offset):
    return (offset + 3) & ~3


def version_node(data, at=0):
    """(key, value, children) of the version resource's node at this offset; a text value is
    a str, any other bytes."""
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    here = _align(key_end + 2)
    size = value_length * 2 if text else value_length
    value = data[here:here + size]
    if text:
        value = value.decode("utf-16-le").rstrip("\0")
    here = _align(here + size)
    children = []
    while here < end:
        child = version_node(data, here)
        children.append(child)
        here = _align(here + struct.unpack_from("<H", data, here)[0])
    return key, value, children


def fixed_versions(value):
    """(file version, product version) of a VS_FIXEDFILEINFO, each as "a.b.c.d"."""
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", value)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")

    def dotted(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls)
