"""Writes ZIP archives byte by byte, for the shapes no real zip writer produces: entries that
share data, several end records, names stored as arbitrary bytes, Unicode path fields that
disagree with the stored name, declared sizes that are not the data's.

Entries are stored (method 0) unless `deflate` is given. Every offset is the archive's own."""
import struct
import zlib


class Entry:
    def __init__(self, name, data=b"", *, declared_size=None, flags=0, unix_mode=0o100644,
                 central_extra=b"", local_extra=b"", zip64=False, shares_local_of=None, deflate=False):
        self.name = name.encode() if isinstance(name, str) else name
        self.data = data
        self.declared_size = declared_size  # the uncompressed size written into the headers
        self.flags = flags
        self.unix_mode = unix_mode
        self.central_extra = central_extra
        self.local_extra = local_extra
        self.zip64 = zip64  # sizes and offset in ZIP64 extra fields
        self.shares_local_of = shares_local_of  # index of an earlier entry whose local header this one names
        self.deflate = deflate


def unicode_path_field(stored_name, unicode_name):
    """The Info-ZIP Unicode path extra field (0x7075), valid for `stored_name`."""
    body = struct.pack("<BI", 1, zlib.crc32(stored_name)) + unicode_name.encode()
    return struct.pack("<HH", 0x7075, len(body)) + body


def _zip64_field(values):
    body = b"".join(struct.pack("<Q", v) for v in values)
    return struct.pack("<HH", 1, len(body)) + body


def central_directory(entries, placed):
    """Central headers for `entries`; `placed[i]` is (offset, crc, compressed, uncompressed)."""
    out = b""
    for e, (offset, crc, csize, usize) in zip(entries, placed):
        method = 8 if e.deflate else 0
        extra = e.central_extra
        if e.zip64:
            extra = _zip64_field([usize, csize, offset]) + extra
            csize32 = usize32 = offset32 = 0xFFFFFFFF
        else:
            csize32, usize32, offset32 = csize, usize, offset
        out += struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 0x031E, 45 if e.zip64 else 20, e.flags, method,
                           0, 0x21, crc, csize32, usize32, len(e.name), len(extra), 0, 0, 0,
                           (e.unix_mode << 16) & 0xFFFFFFFF, offset32)
        out += e.name + extra
    return out


def end_record(count, cd_offset, cd_size, comment=b"", *, zip64_at=None):
    """The end record; with `zip64_at` (the offset the ZIP64 end record gets) also the ZIP64
    end record and its locator before it."""
    out = b""
    if zip64_at is not None:
        out += struct.pack("<4sQHHIIQQQQ", b"PK\x06\x06", 44, 45, 45, 0, 0, count, count, cd_size, cd_offset)
        out += struct.pack("<4sIQI", b"PK\x06\x07", 0, zip64_at, 1)
        count16, size32, offset32 = 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF
    else:
        count16, size32, offset32 = count, cd_size, cd_offset
    out += struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, count16, count16, size32, offset32, len(comment))
    return out + comment


def local_part(entries):
    """Local headers and data; returns (bytes, placed) as central_directory wants them."""
    out = b""
    placed = []
    for e in entries:
        if e.shares_local_of is not None:
            placed.append(placed[e.shares_local_of])
            continue
        payload = zlib.compress(e.data)[2:-4] if e.deflate else e.data
        crc = zlib.crc32(e.data)
        usize = len(e.data) if e.declared_size is None else e.declared_size
        csize = len(payload)
        extra = (_zip64_field([usize, csize]) if e.zip64 else b"") + e.local_extra
        sizes = (0xFFFFFFFF, 0xFFFFFFFF) if e.zip64 else (csize, usize)
        offset = len(out)
        out += struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 45 if e.zip64 else 20, e.flags, 8 if e.deflate else 0,
                           0, 0x21, crc, sizes[0], sizes[1], len(e.name), len(extra))
        out += e.name + extra + payload
        placed.append((offset, crc, csize, usize))
    return out, placed


def archive(entries, comment=b"", *, zip64_end=False):
    body, placed = local_part(entries)
    cd = central_directory(entries, placed)
    cd_offset = len(body)
    return body + cd + end_record(len(entries), cd_offset, len(cd), comment,
                                  zip64_at=cd_offset + len(cd) if zip64_end else None)
