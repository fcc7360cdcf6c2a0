#!/usr/bin/env python3
"""pack_icon.py OUT.ico IMAGE.png...: an icon file whose images are the given PNG files, stored
as they are (32-bit colour), in the order given."""
import struct
import sys


def png_size(data: bytes) -> tuple[int, int]:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main() -> None:
    out, images = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b"", b""
    for data in images:
        w, h = png_size(data)
        if w > 256 or h > 256:
            raise SystemExit("icon images are at most 256 px")
        # 256 is written as 0 in the one-byte fields.
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset + len(bodies))
        bodies += data
    with open(out + ".tmp", "wb") as f:
        f.write(header + entries + bodies)
    import os
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
