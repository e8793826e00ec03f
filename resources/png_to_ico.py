#!/usr/bin/env python3
"""Turns a palette PNG (such as MAINICON.png) into a Windows icon file with one
image of the same size and palette depth: png_to_ico.py <in.png> <out.ico>.
Pixels that the PNG makes fully transparent are transparent in the icon."""
import struct
import sys
import zlib


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if colour != 3 or depth not in (1, 2, 4, 8) or interlace != 0:
        raise ValueError("only non-interlaced palette PNGs are read")
    palette = [tuple(chunks[b"PLTE"][i:i + 3]) for i in range(0, len(chunks[b"PLTE"]), 3)]
    alpha = list(chunks.get(b"tRNS", b"")) + [255] * (len(palette) - len(chunks.get(b"tRNS", b"")))
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - 1] if i > 0 else 0
            up = previous[i]
            upper_left = previous[i - 1] if i > 0 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 0xFF
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        rows.append([(line[x // per_byte] >> ((per_byte - 1 - x % per_byte) * depth)) & mask
                     for x in range(width)])
        previous = line
    return width, height, palette, alpha, rows


def ico(width, height, palette, alpha, rows):
    bits = 4 if len(palette) <= 16 else 8
    colours = 1 << bits
    palette = palette + [(0, 0, 0)] * (colours - len(palette))
    xor_stride = ((width * bits + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor, and_mask = b"", b""
    for row in reversed(rows):  # bottom-up
        line, mask = bytearray(xor_stride), bytearray(and_stride)
        for x, index in enumerate(row):
            transparent = alpha[index] == 0
            value = 0 if transparent else index
            if bits == 4:
                line[x // 2] |= value << (4 if x % 2 == 0 else 0)
            else:
                line[x] = value
            if transparent:
                mask[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(line)
        and_mask += bytes(mask)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, len(xor) + len(and_mask), 0, 0,
                         colours, 0)
    quads = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    image = header + quads + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colours % 256, 0, 1, bits, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as source:
        icon = ico(*read_png(source.read()))
    with open(sys.argv[2], "wb") as target:
        target.write(icon)
