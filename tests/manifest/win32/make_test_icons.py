#!/usr/bin/env python3
"""make_test_icons.py OUT_DIR: two 32 x 32 icons in the old bitmap form, for the icon loader's
failure and fallback paths.
- mono.ico: 1 bit per pixel, which the system loads without a colour bitmap.
- noalpha.ico: 24 bits per pixel, no alpha; its mask is black (opaque) in the left half and
  white (transparent) in the right half. Colour: red on the left, blue on the right."""
import os
import struct
import sys

SIDE = 32


def row_bytes(bits_per_pixel: int) -> int:
    return ((SIDE * bits_per_pixel + 31) // 32) * 4


def mask_rows(transparent_right: bool) -> bytes:
    out = b""
    for _ in range(SIDE):
        bits = 0
        for x in range(SIDE):
            if transparent_right and x >= SIDE // 2:
                bits |= 1 << (SIDE - 1 - x)
        out += struct.pack(">I", bits).ljust(row_bytes(1), b"\0")
    return out


def icon_file(bits_per_pixel: int, palette: bytes, pixels: bytes, mask: bytes) -> bytes:
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE * 2, 1, bits_per_pixel, 0, len(pixels) + len(mask), 0, 0,
                         len(palette) // 4, 0)
    image = header + palette + pixels + mask
    colors = len(palette) // 4 if bits_per_pixel < 8 else 0
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIDE, SIDE, colors, 0, 1, bits_per_pixel,
                                                           len(image), 22)
    return directory + image


def main() -> None:
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # Rows are stored bottom-up; a checker pattern keeps both colours of the palette in use.
    mono_pixels = b"".join(struct.pack(">I", 0xF0F0F0F0 if y % 2 else 0x0F0F0F0F) for y in range(SIDE))
    mono = icon_file(1, b"\0\0\0\0\xff\xff\xff\0", mono_pixels, mask_rows(False))
    row = b"".join(b"\0\0\xff" if x < SIDE // 2 else b"\xff\0\0" for x in range(SIDE))  # B, G, R
    noalpha = icon_file(24, b"", row.ljust(row_bytes(24), b"\0") * SIDE, mask_rows(True))
    for name, data in (("mono.ico", mono), ("noalpha.ico", noalpha)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
