#!/usr/bin/env python3
"""check_resources.py EXE VERSION: reads the resources back out of a built studio executable with
a PE reader of our own and checks them: the version block (fixed part and the five strings),
the application manifest, and icon group 32512 (language 1033) with six 32-bit PNG images."""
import re
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        assert magic == 0x20B, "not PE32+"
        # Data directory 2 is the resource table.
        self.rsrc_rva, self.rsrc_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((va, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address outside every section")

    def directory(self, at):
        base = self.offset(self.rsrc_rva)
        named, ids = struct.unpack_from("<12xHH", self.data, base + at)
        entries = []
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
            entries.append((name, target))
        return entries

    def resources(self):
        """Yields (type, id, language, bytes) for every resource with a numeric type and id."""
        base = self.offset(self.rsrc_rva)
        for rtype, t1 in self.directory(0):
            for rid, t2 in self.directory(t1 & 0x7FFFFFFF):
                for lang, t3 in self.directory(t2 & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + t3)
                    start = self.offset(rva)
                    yield rtype, rid, lang, self.data[start:start + size]


def version_strings(block):
    """The StringFileInfo tables of a VS_VERSIONINFO block: {table: {key: value}}."""
    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end = block.index(b"\0\0", at + 6)
        while (end - (at + 6)) % 2:
            end = block.index(b"\0\0", end + 1)
        key = block[at + 6:end].decode("utf-16-le")
        value_at = (end + 2 + 3) & ~3
        value_bytes = value_length * 2 if kind == 1 else value_length
        children_at = (value_at + value_bytes + 3) & ~3
        return length, key, value_at, value_bytes, children_at

    def children(at, end):
        while at < end:
            length, key, value_at, value_bytes, children_at = node(at)
            yield at, length, key, value_at, value_bytes, children_at
            at = (at + length + 3) & ~3

    length, key, value_at, value_bytes, children_at = node(0)
    assert key == "VS_VERSION_INFO"
    fixed = block[value_at:value_at + value_bytes]
    tables, translation = {}, None
    for at, l, k, v, vb, c in children(children_at, length):
        if k == "StringFileInfo":
            for at2, l2, table, v2, vb2, c2 in children(c, at + l):
                strings = {}
                for at3, l3, name, v3, vb3, c3 in children(c2, at2 + l2):
                    strings[name] = block[v3:v3 + vb3].decode("utf-16-le").rstrip("\0")
                tables[table] = strings
        elif k == "VarFileInfo":
            for at2, l2, name, v2, vb2, c2 in children(c, at + l):
                if name == "Translation":
                    translation = struct.unpack_from("<HH", block, v2)
    return fixed, tables, translation


def main():
    exe, version = sys.argv[1], sys.argv[2]
    numbers = [int(n) for n in re.match(r"(\d+)\.(\d+)\.(\d+)", version).groups()] + [0]
    pe = Pe(open(exe, "rb").read())
    found = list(pe.resources())
    by_type = {}
    for rtype, rid, lang, data in found:
        by_type.setdefault(rtype, []).append((rid, lang, data))

    versions = by_type.get(RT_VERSION, [])
    check(len(versions) == 1, f"one version block expected, found {len(versions)}")
    if versions:
        fixed, tables, translation = version_strings(versions[0][2])
        sig, _, fv_ms, fv_ls, pv_ms, pv_ls, _, _, os_, ftype = struct.unpack_from("<IIIIIIIIII", fixed)
        check(sig == 0xFEEF04BD, "fixed part signature")
        want = [(numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]]
        check([fv_ms, fv_ls] == want, f"file version {fv_ms >> 16}.{fv_ms & 0xFFFF}.{fv_ls >> 16}.{fv_ls & 0xFFFF}")
        check([pv_ms, pv_ls] == want, "product version")
        check(os_ == 0x40004, f"operating-system field {os_:#x}")
        check(ftype == 1, f"file type {ftype}")
        check(list(tables) == ["000004b0"], f"string tables {list(tables)}")
        check(translation == (0, 1200), f"translation {translation}")
        expected = {"CompanyName": "Orlem", "FileDescription": "Vantil Studio", "FileVersion": version,
                    "ProductName": "Vantil Studio", "ProductVersion": version}
        strings = tables.get("000004b0", {})
        check(strings == expected, f"version strings {strings}")

    manifests = by_type.get(RT_MANIFEST, [])
    check([m[0] for m in manifests] == [1], f"one manifest with id 1 expected, found {[m[0] for m in manifests]}")
    if manifests:
        text = manifests[0][2].decode("utf-8")
        check('name="Microsoft.Windows.Common-Controls"' in text and 'version="6.0.0.0"' in text
              and 'processorArchitecture="*"' in text and 'language="*"' in text, "Common-Controls 6 dependency")
        for word in ("requestedExecutionLevel", "dpiAware", "dpiAwareness", "compatibility", "supportedOS"):
            check(word not in text, f"the manifest declares {word}")

    groups = [g for g in by_type.get(RT_GROUP_ICON, []) if g[0] == 32512]
    check(len(groups) == 1 and groups[0][1] == 1033, f"icon group 32512 in language 1033: {[(g[0], g[1]) for g in groups]}")
    if groups:
        data = groups[0][2]
        _, kind, count = struct.unpack_from("<HHH", data)
        check(kind == 1 and count == 6, f"icon group kind {kind}, {count} images")
        icons = {rid: img for rid, lang, img in by_type.get(RT_ICON, [])}
        sizes = []
        for i in range(count):
            w, h, colors, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
            image = icons.get(icon_id, b"")
            check(bits == 32, f"image {i}: {bits} bits per pixel")
            check(image[:8] == b"\x89PNG\r\n\x1a\n", f"image {i} is not PNG")
            check(len(image) == size, f"image {i}: size {len(image)} against {size}")
            if image[:8] == b"\x89PNG\r\n\x1a\n":
                pw, ph, depth, color_type = struct.unpack_from(">IIBB", image, 16)
                check((pw, ph) == ((w or 256), (h or 256)), f"image {i}: PNG {pw}x{ph} against {w}x{h}")
                check(depth == 8 and color_type == 6, f"image {i}: PNG not 32-bit RGBA")
            sizes.append(w or 256)
        check(sizes == [16, 24, 32, 48, 64, 256], f"icon sizes {sizes}")

    for failure in failures:
        print(f"{exe}: {failure}")
    print(f"{exe}: {'resources differ' if failures else 'resources ok'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
