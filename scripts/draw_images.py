#!/usr/bin/env python3
"""Draws the raster pictures of assets/images/: the program logo (logo_new.ico, a
blue rounded square with a white clock hand mark, 16 to 256 pixels) and the combo-box
arrows (FontelloDirDown.png, FontelloDirDownDisabled.png), the film-strip frame laid over
video thumbnails (videoFrame.png), and two SVG pictures: the play mark of video
thumbnails (playIcon.svg) and the company picture (company.svg), and the start and stop
buttons of the floating bar (start_button.png, stop_button.png and their _hover looks). Pure Python, no libraries."""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets", "images")


def coverage(inside, x, y, n=4):
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / float(n * n)


def logo_pixels(size):
    s = float(size)
    r = s * 0.2

    def in_square(x, y):
        cx = min(max(x, r), s - r)
        cy = min(max(y, r), s - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def seg(x, y, ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2

    def in_mark(x, y):
        c = s / 2
        d = math.hypot(x - c, y - c)
        ring = s * 0.30 <= d <= s * 0.38
        hands = seg(x, y, c, c, c, s * 0.28, s * 0.09) or seg(x, y, c, c, s * 0.68, s * 0.6, s * 0.09)
        return ring or hands

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a = coverage(in_square, x, y)
            m = coverage(in_mark, x, y)
            red, green, blue = 0x38, 0x6A, 0xB3
            red = round(red + (255 - red) * m)
            green = round(green + (255 - green) * m)
            blue = round(blue + (255 - blue) * m)
            row.append((red, green, blue, round(255 * a)))
        rows.append(row)
    return rows


def arrow_pixels(size, color):
    def inside(x, y):
        # a down-pointing triangle in the middle of the square
        top, bottom = size * 0.35, size * 0.68
        if y < top or y > bottom:
            return False
        half = (bottom - y) / (bottom - top) * size * 0.32
        return abs(x - size / 2) <= half

    return [[color + (round(255 * coverage(inside, x, y)),) for x in range(size)] for y in range(size)]


def film_frame_pixels(width, height):
    """Dark strips on the left and right with rounded sprocket holes; clear in between."""
    strip = width * 0.14
    hole_w, hole_h = strip * 0.5, height / 12.0
    pitch = height / 6.0

    def in_hole(x, y):
        cx = strip / 2 if x < width / 2 else width - strip / 2
        cy = (math.floor(y / pitch) + 0.5) * pitch
        dx = max(abs(x - cx) - hole_w / 2 + hole_h / 4, 0.0)
        dy = max(abs(y - cy) - hole_h / 4, 0.0)
        return dx * dx + dy * dy <= (hole_h / 4) ** 2

    def in_strip(x, y):
        return (x < strip or x >= width - strip) and not in_hole(x, y)

    return [[(0x20, 0x20, 0x20, round(200 * coverage(in_strip, x, y))) for x in range(width)]
            for y in range(height)]


PLAY_ICON_SVG = (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">'
    '<circle cx="32" cy="32" r="30" fill="#000000" fill-opacity="0.45" stroke="#ffffff" '
    'stroke-width="3"/><path d="M25 19 L47 32 L25 45 Z" fill="#ffffff"/></svg>\n')

COMPANY_SVG = (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48" width="48" height="48">'
    '<path d="M8 44 V10 L26 4 V44 Z" fill="#386ab3"/>'
    '<path d="M28 44 V18 L40 22 V44 Z" fill="#5b8fd6"/>'
    '<g fill="#ffffff"><rect x="12" y="14" width="4" height="4"/><rect x="19" y="12" width="4" height="4"/>'
    '<rect x="12" y="22" width="4" height="4"/><rect x="19" y="20" width="4" height="4"/>'
    '<rect x="12" y="30" width="4" height="4"/><rect x="19" y="28" width="4" height="4"/>'
    '<rect x="32" y="26" width="4" height="4"/><rect x="32" y="33" width="4" height="4"/>'
    '<rect x="15" y="38" width="5" height="6"/></g>'
    '<rect x="4" y="43" width="40" height="2" fill="#2c3e50"/></svg>\n')


def round_button_pixels(size, color, mark):
    """A round button in color with a white mark: a play triangle or a stop square."""
    s = float(size)
    c = s / 2

    def in_circle(x, y):
        return (x - c) ** 2 + (y - c) ** 2 <= (s / 2 - 0.5) ** 2

    def in_mark(x, y):
        if mark == "play":
            left, right, half = s * 0.38, s * 0.72, s * 0.2
            if not left <= x <= right:
                return False
            return abs(y - c) <= half * (right - x) / (right - left)
        return s * 0.34 <= x <= s * 0.66 and s * 0.34 <= y <= s * 0.66

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a = coverage(in_circle, x, y)
            m = coverage(in_mark, x, y)
            rgb = [round(v + (255 - v) * m) for v in color]
            row.append((rgb[0], rgb[1], rgb[2], round(255 * a)))
        rows.append(row)
    return rows


def png(rows):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    h, w = len(rows), len(rows[0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit BMP entry body for an ICO file (BGRA bottom-up, plus the AND mask)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def ico(sizes):
    bodies = [(s, dib(logo_pixels(s)) if s < 256 else png(logo_pixels(s))) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(bodies))
    offset = 6 + 16 * len(bodies)
    for s, body in bodies:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return out + b"".join(body for _, body in bodies)


def main():
    os.makedirs(ROOT, exist_ok=True)
    with open(os.path.join(ROOT, "logo_new.ico"), "wb") as f:
        f.write(ico([16, 32, 48, 64]))
    with open(os.path.join(ROOT, "FontelloDirDown.png"), "wb") as f:
        f.write(png(arrow_pixels(28, (0x4a, 0x4a, 0x4a))))
    with open(os.path.join(ROOT, "FontelloDirDownDisabled.png"), "wb") as f:
        f.write(png(arrow_pixels(28, (0xb0, 0xb0, 0xb0))))
    with open(os.path.join(ROOT, "videoFrame.png"), "wb") as f:
        f.write(png(film_frame_pixels(160, 120)))
    buttons = (("start_button.png", (0x3c, 0xa5, 0x5c), "play"),
               ("start_button_hover.png", (0x5c, 0xc0, 0x7b), "play"),
               ("stop_button.png", (0xd9, 0x4a, 0x4a), "stop"),
               ("stop_button_hover.png", (0xe8, 0x70, 0x70), "stop"))
    for name, color, mark in buttons:
        with open(os.path.join(ROOT, name), "wb") as f:
            f.write(png(round_button_pixels(32, color, mark)))
    for name, text in (("playIcon.svg", PLAY_ICON_SVG), ("company.svg", COMPANY_SVG)):
        with open(os.path.join(ROOT, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
