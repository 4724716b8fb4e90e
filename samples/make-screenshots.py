#!/usr/bin/env python3
"""Draws the sample help site's screenshots of the imaginary business application (small
palette PNGs in site/images/, committed; run again after changing a drawing)."""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME, TITLE, FACE, GRID, ACCENT, WHITE = (64, 64, 64), (40, 80, 140), (236, 236, 236), (200, 200, 200), (210, 120, 30), (255, 255, 255)


def window(width, height):
    """An application window: title bar, menu line, a white work area; returns it and its pen."""
    image = Image.new("RGB", (width, height), FACE)
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, width - 1, height - 1], outline=FRAME)
    draw.rectangle([1, 1, width - 2, 14], fill=TITLE)
    for i in range(3):
        draw.rectangle([width - 12 - 12 * i, 4, width - 5 - 12 * i, 11], fill=FACE)
    for i in range(5):
        draw.rectangle([6 + 34 * i, 19, 30 + 34 * i, 24], fill=GRID)
    draw.rectangle([4, 30, width - 5, height - 5], fill=WHITE, outline=GRID)
    return image, draw


def grid(draw, left, top, right, bottom, rows, columns, highlight=None):
    for r in range(rows + 1):
        y = top + r * (bottom - top) // rows
        draw.line([left, y, right, y], fill=GRID)
    for c in range(columns + 1):
        x = left + c * (right - left) // columns
        draw.line([x, top, x, bottom], fill=GRID)
    if highlight is not None:
        y = top + highlight * (bottom - top) // rows
        draw.rectangle([left + 1, y + 1, right - 1, y + (bottom - top) // rows - 1], fill=ACCENT)


def main_window():
    image, draw = window(320, 200)
    draw.rectangle([8, 34, 80, 190], fill=FACE)
    for i in range(6):
        draw.rectangle([14, 42 + 22 * i, 74, 54 + 22 * i], fill=GRID if i else ACCENT)
    grid(draw, 90, 40, 308, 186, 8, 4)
    return image


def customer_list():
    image, draw = window(300, 170)
    draw.rectangle([10, 36, 150, 46], outline=GRID)
    grid(draw, 10, 54, 288, 160, 7, 3, highlight=2)
    return image


def invoice_editor():
    image, draw = window(300, 190)
    for i in range(3):
        draw.rectangle([10, 38 + 16 * i, 60, 46 + 16 * i], fill=GRID)
        draw.rectangle([66, 36 + 16 * i, 200, 48 + 16 * i], outline=GRID)
    grid(draw, 10, 90, 288, 160, 4, 4)
    draw.rectangle([220, 166, 288, 180], fill=ACCENT)
    return image


def settings():
    image, draw = window(260, 160)
    for i in range(4):
        draw.rectangle([12, 40 + 24 * i, 22, 50 + 24 * i], outline=FRAME, fill=ACCENT if i % 2 else WHITE)
        draw.rectangle([30, 42 + 24 * i, 140, 48 + 24 * i], fill=GRID)
    draw.rectangle([180, 134, 246, 148], fill=GRID)
    return image


def main():
    for name, draw in (("main-window", main_window), ("customer-list", customer_list),
                       ("invoice-editor", invoice_editor), ("settings", settings)):
        image = draw().quantize(colors=8)
        image.save(os.path.join(HERE, "site", "images", name + ".png"), optimize=True)


if __name__ == "__main__":
    main()
