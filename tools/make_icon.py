#!/usr/bin/env python3
"""Draws the installer's icon, a box with a green arrow going into it, in the
16 standard colours, at each size that Windows asks for on displays from 100 %
to 200 % (16 to 64 pixels), and writes them as one Windows .ico file. Each
size is drawn on its own pixel grid from the one design, not stretched from
another size.

    tools/make_icon.py resources/MainIcon.ico
"""
import struct
import sys

# The 16 standard VGA colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREEN, DARK_YELLOW, GREEN, YELLOW = 0, 2, 3, 10, 11
SIZES = [16, 20, 24, 32, 40, 48, 64]
DESIGN = 32  # the grid the design's coordinates are given on


def draw(size):
    """Returns rows of colour indices, top row first; None is transparent."""
    pixels = [[None] * size for _ in range(size)]
    scale = size / DESIGN
    line = max(1, round(scale))

    def at(design):
        return round(design * scale)

    def fill(left, top, right, bottom, colour):
        """Fills the design's cells left..right-1, top..bottom-1 (exclusive)."""
        for y in range(at(top), at(bottom)):
            for x in range(at(left), at(right)):
                pixels[y][x] = colour

    def fill_pixels(left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                pixels[y][x] = colour

    # The box, its outline and its tape.
    left, top, right, bottom = at(4), at(14), at(28), at(30)
    fill_pixels(left, top, right, bottom, BLACK)
    fill_pixels(left + line, top + line, right - line, bottom - line, YELLOW)
    fill(6, 20, 26, 22, DARK_YELLOW)
    # The arrow: a shaft with a shaded left edge, and a head that narrows
    # row by row.
    fill(13, 2, 19, 14, GREEN)
    fill_pixels(at(13), at(2), at(13) + line, at(12), DARK_GREEN)
    for y in range(at(12), at(18)):
        row = (y + 0.5) / scale - 12
        fill_pixels(round((9 + row) * scale), y, round((23 - row) * scale), y + 1, GREEN)
    return pixels


def image(pixels):
    """One icon image: a 4-bit bitmap with its transparency mask."""
    size = len(pixels)
    xor_row = (size + 1) // 2
    xor_stride = (xor_row + 3) // 4 * 4
    mask_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bitmaps are stored bottom-up
        colours = [c if c is not None else 0 for c in row] + [0]
        packed = bytes(colours[x] << 4 | colours[x + 1] for x in range(0, size, 2))
        xor += packed + bytes(xor_stride - len(packed))
        bits = 0
        for x, colour in enumerate(row):
            if colour is None:
                bits |= 1 << (mask_stride * 8 - 1 - x)
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + xor + mask


def ico(images):
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    data = b""
    for size, picture in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(picture), offset + len(data))
        data += picture
    return directory + data


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(ico([(size, image(draw(size))) for size in SIZES]))
