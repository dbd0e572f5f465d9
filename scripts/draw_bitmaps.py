#!/usr/bin/env python3
"""Draws the program's small raster pictures into res/bitmaps/<id>.png.

102: the light bulb of the tip of the day; 288 and 289: the up and down
faces of the mixer's strip buttons; 227-229: the mixer fader's track and its
cap (plain and at its default); 242, 247, 249-251: the mixer knobs' faces,
one per colour class. Drawn here from simple shapes; run it
after changing a picture and commit the PNGs, which the build compiles in.
The pictures are the project's own work, under the project's licence.
"""
import os
import struct
import zlib


def png(width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def bulb(x, y):
    # A yellow glass circle over a grey screw base, on white.
    cx, cy, r = 24, 19, 14
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 <= r * r:
        if d2 >= (r - 2) ** 2:
            return (150, 120, 20)
        shine = max(0, 60 - int(((x - 19) ** 2 + (y - 14) ** 2) ** 0.5) * 6)
        return (min(255, 245 + shine // 6), min(255, 210 + shine // 2), 60 + shine)
    if 18 <= x <= 30 and 33 <= y <= 43:
        return (90, 90, 100) if (y - 33) % 3 == 0 else (170, 170, 180)
    if 21 <= x <= 27 and 44 <= y <= 46:
        return (60, 60, 70)
    return (255, 255, 255)


def strip_button(pressed):
    def pixel(x, y):
        w, h = 32, 20
        edge_light, edge_dark = ((90, 90, 90), (240, 240, 240)) if pressed else ((240, 240, 240), (90, 90, 90))
        if x == 0 or y == 0:
            return edge_light
        if x == w - 1 or y == h - 1:
            return edge_dark
        lamp = (40, 200, 70) if pressed else (30, 70, 40)
        if 12 <= x <= 19 and 7 <= y <= 12:
            return lamp
        return (200, 200, 200) if not pressed else (180, 180, 180)
    return pixel


def fader_track(x, y):
    # A dark panel with a slot down the middle and a tick every 10 steps.
    if 12 <= x <= 14 and 14 <= y <= 134:
        return (20, 20, 20)
    if (x <= 4 or x >= 22) and 15 <= y <= 125 and (y - 15) % 10 == 0:
        return (170, 170, 170)
    if y == 15 + 20 and (x <= 6 or x >= 20):
        return (230, 230, 120)  # 0 dB
    return (70, 70, 76)


def fader_cap(default):
    def pixel(x, y):
        if x == 0 or y == 0:
            return (235, 235, 235)
        if x == 14 or y == 29:
            return (60, 60, 60)
        if 14 <= y <= 15:
            return (40, 170, 60) if default else (250, 250, 250)
        return (175, 175, 180) if y % 4 else (150, 150, 155)
    return pixel


def knob_face(rgb):
    def pixel(x, y):
        d2 = (x - 15.5) ** 2 + (y - 15.5) ** 2
        if d2 > 15.5 ** 2:
            return (212, 208, 200)
        if d2 > 13.5 ** 2:
            return tuple(max(0, c // 2) for c in rgb)
        shade = max(0, 40 - int(((x - 11) ** 2 + (y - 11) ** 2) ** 0.5) * 3)
        return tuple(min(255, c + shade) for c in rgb)
    return pixel


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "bitmaps")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, fn) in {"102": (48, 48, bulb), "288": (32, 20, strip_button(False)),
                             "289": (32, 20, strip_button(True)),
                             "227": (27, 149, fader_track), "228": (15, 30, fader_cap(False)),
                             "229": (15, 30, fader_cap(True)),
                             "247": (32, 32, knob_face((128, 0, 0))), "242": (32, 32, knob_face((0, 0, 128))),
                             "250": (32, 32, knob_face((128, 0, 128))), "251": (32, 32, knob_face((0, 128, 128))),
                             "249": (32, 32, knob_face((0, 0, 255)))}.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(w, h, fn))


if __name__ == "__main__":
    main()
