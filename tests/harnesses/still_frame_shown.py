#!/usr/bin/python3
"""Checks a screenshot for desktop_probe's still frame (160 x 120, --still) shown at a whole
scale with its top-left corner at (LEFT, TOP): every screen pixel of the WIDTH x HEIGHT area must
be the colour of the frame pixel it covers, blocks of SCALE x SCALE. Prints the number of wrong
pixels and ends with status 1 when there are any.
  still_frame_shown.py SCREENSHOT.png LEFT TOP WIDTH HEIGHT SCALE"""
import sys

from PIL import Image


def still_colour(x, y):
    return (x * 7 % 256, y * 5 % 256, (x + y) % 2 * 255)


def main():
    path, left, top, width, height, scale = sys.argv[1], *map(int, sys.argv[2:7])
    image = Image.open(path).convert("RGB")
    pixels = image.load()
    wrong = 0
    if width != 160 * scale or height != 120 * scale:
        print(f"shown at {width} x {height}, not {160 * scale} x {120 * scale}")
        return 1
    if left < 0 or top < 0 or left + width > image.width or top + height > image.height:
        print(f"the area {left},{top} {width} x {height} is not on the {image.width} x "
              f"{image.height} screenshot")
        return 1
    for y in range(height):
        for x in range(width):
            wrong += pixels[left + x, top + y] != still_colour(x // scale, y // scale)
    print(f"{wrong} wrong pixels")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
