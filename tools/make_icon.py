#!/usr/bin/env python3
"""Draws the installer's icon: a 32 x 32, 16-colour picture of a box with a
green arrow going into it, written as a Windows .ico file."""
import struct
import sys

# The 16 standard VGA colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_YELLOW, GREY, DARK_GREY, GREEN, YELLOW, DARK_GREEN = 0, 3, 7, 8, 10, 11, 2
SIZE = 32


def draw():
    """Returns rows of colour indices, top row first; None is transparent."""
    pixels = [[None] * SIZE for _ in range(SIZE)]

    def fill(left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                pixels[y][x] = colour

    fill(4, 14, 27, 29, DARK_YELLOW)         # the box
    fill(5, 15, 26, 28, YELLOW)
    fill(4, 14, 27, 14, BLACK)
    fill(4, 29, 27, 29, BLACK)
    fill(4, 14, 4, 29, BLACK)
    fill(27, 14, 27, 29, BLACK)
    fill(6, 20, 25, 21, DARK_YELLOW)         # its tape
    fill(13, 2, 18, 13, GREEN)               # the arrow's shaft
    for row in range(6):                     # the arrow's head
        fill(9 + row, 12 + row, 22 - row, 12 + row, GREEN)
    fill(13, 2, 13, 11, DARK_GREEN)
    return pixels


def ico(pixels):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):             # bitmaps are stored bottom-up
        for x in range(0, SIZE, 2):
            left, right = (c if c is not None else 0 for c in row[x:x + 2])
            xor.append(left << 4 | right)
        bits = 0
        for x, colour in enumerate(row):
            if colour is None:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    return directory + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(ico(draw()))
