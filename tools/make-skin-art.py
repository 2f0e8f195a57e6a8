#!/usr/bin/env python3
"""Draws the pictures of the updater's own skin "Harbour" (resources/updater/skins/Harbour/) as
PNG files: the 480 x 340 background with magenta (the skin's key colour) outside its rounded
corners, and the hover pictures of the close, minimise, menu and main button areas (black is
transparent in them). Pure Python (zlib), so it runs anywhere; run it again after changing it."""
import math
import os
import struct
import sys
import zlib

W, H = 480, 340
KEY = (255, 0, 255)


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def blend(self, x, y, c, a):
        if 0 <= x < self.w and 0 <= y < self.h:
            p = self.px[y * self.w + x]
            self.px[y * self.w + x] = [round(p[i] * (1 - a) + c[i] * a) for i in range(3)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = list(c)

    def round_rect(self, x0, y0, x1, y1, r, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + r - x - 0.5, 0, x - (x1 - r) + 0.5)
                dy = max(y0 + r - y - 0.5, 0, y - (y1 - r) + 0.5)
                if dx * dx + dy * dy <= r * r:
                    self.set(x, y, c)

    def gradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = [round(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
            for x in range(x0, x1):
                if self.px[y * self.w + x] != list(KEY):
                    self.px[y * self.w + x] = c

    def line(self, x0, y0, x1, y1, c, width=1.0):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for oy in range(-2, 3):
                for ox in range(-2, 3):
                    d = math.hypot(ox, oy)
                    if d <= width / 2:
                        self.set(round(x + ox), round(y + oy), c)

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


# The areas of skin.ini (left, top, right, bottom).
CLOSE = (457, 6, 475, 22)
MINIMISE = (427, 6, 445, 22)
MENU = (403, 6, 421, 22)
BUTTON = (386, 300, 454, 324)
LOG = (184, 80, 465, 275)


def glyph_close(c, area, colour):
    x0, y0, x1, y1 = area
    c.line(x0 + 5, y0 + 4, x1 - 6, y1 - 5, colour, 2)
    c.line(x1 - 6, y0 + 4, x0 + 5, y1 - 5, colour, 2)


def glyph_minimise(c, area, colour):
    x0, y0, x1, y1 = area
    c.rect(x0 + 4, y1 - 6, x1 - 4, y1 - 4, colour)


def glyph_menu(c, area, colour):
    x0, y0, x1, y1 = area
    for y in (y0 + 4, y0 + 7, y0 + 10):
        c.rect(x0 + 4, y, x1 - 4, y + 2, colour)


def background():
    c = Canvas(W, H, KEY)
    c.round_rect(0, 0, W, H, 14, (1, 1, 1))
    c.gradient(0, 0, W, H, (222, 232, 240), (184, 203, 219))
    c.gradient(0, 0, W, 28, (176, 204, 230), (132, 172, 210))
    c.rect(0, 28, W, 29, (90, 120, 150))
    # The left picture: field lines around a dipole, in the colours of the title band.
    cx, cy = 92, 180
    for k in range(1, 7):
        r = 18 * k
        for a in range(0, 3600):
            t = a / 3600 * 2 * math.pi
            x = cx + r * math.sin(t) ** 3 * 1.6
            y = cy - r * math.cos(t) * math.sin(t) * 1.9 / 1.3
            if 10 <= x < 176 and 36 <= y < 324:
                c.blend(round(x), round(y), (40, 100, 150), 0.85)
    c.round_rect(cx - 10, cy - 4, cx + 10, cy + 4, 3, (180, 40, 40))
    c.rect(cx, cy - 4, cx + 10, cy + 4, (40, 60, 150))
    # The log panel's frame and the main button's plate.
    c.frame(LOG[0] - 2, LOG[1] - 2, LOG[2] + 2, LOG[3] + 2, (120, 140, 160))
    bx0, by0, bx1, by1 = BUTTON
    c.round_rect(bx0, by0, bx1, by1, 6, (96, 120, 146))
    c.round_rect(bx0 + 1, by0 + 1, bx1 - 1, by1 - 1, 5, (236, 242, 248))
    for area, glyph in ((CLOSE, glyph_close), (MINIMISE, glyph_minimise), (MENU, glyph_menu)):
        glyph(c, area, (25, 45, 70))
    return c


def hover(width, height, area, plate, glyph=None):
    c = Canvas(width, height, (0, 0, 0))
    x0, y0, x1, y1 = area
    c.round_rect(x0, y0, x1, y1, 4, plate)
    if glyph:
        glyph(c, area, (255, 255, 255))
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "resources", "updater", "skins", "Harbour")
    background().png(os.path.join(out, "skin2back.png"))
    hover(W, 28, CLOSE, (200, 50, 50), glyph_close).png(os.path.join(out, "skin2close.png"))
    hover(W, 28, MINIMISE, (70, 130, 190), glyph_minimise).png(os.path.join(out, "skin2min.png"))
    hover(W, 28, MENU, (70, 130, 190), glyph_menu).png(os.path.join(out, "skin2menu.png"))
    button = hover(BUTTON[2] + 2, BUTTON[3] + 2, BUTTON, (250, 214, 120))
    button.png(os.path.join(out, "skin2button.png"))


if __name__ == "__main__":
    main()
