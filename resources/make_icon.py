#!/usr/bin/env python3
"""Draws the program's 32 by 32, 16-colour icon: a blue globe with a white "IP"."""
import struct
import sys
import zlib

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
TRANSPARENT, NAVY, BLUE, CYAN, WHITE = 0, 4, 12, 14, 15

GLYPHS = {  # 5 columns by 9 rows
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "P": ["####.", "#...#", "#...#", "#...#", "####.", "#....", "#....", "#....", "#...."],
}


def draw():
    size = 32
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    centre, radius = 15.5, 15.0
    for y in range(size):
        for x in range(size):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d <= radius - 1.5:
                pixels[y][x] = BLUE
            elif d <= radius:
                pixels[y][x] = NAVY
    for y in (9, 22):  # parallels
        for x in range(size):
            if pixels[y][x] == BLUE:
                pixels[y][x] = CYAN
    left, top = 9, 11
    for letter in "IP":
        for row, line in enumerate(GLYPHS[letter]):
            for column, mark in enumerate(line):
                if mark == "#":
                    pixels[top + row][left + column] = WHITE
        left += 8
    return pixels


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b""
    for row in pixels:
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, width, 2))
        raw += b"\x00" + packed

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0)
    palette = b"".join(bytes(c) for c in PALETTE)
    alpha = bytes([0] + [255] * 15)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
            chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "MAINICON.png"
    with open(out, "wb") as f:
        f.write(png(draw()))
