#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the 200 % screenshots of every page against the 100 % ones.

1. The window scales as a whole: each 200 % screenshot is exactly twice as
   wide and twice as high as the 100 % one.
2. Every picture is drawn at the screen's resolution. For each picture's area,
   A is the 200 % screenshot of it and B the 100 % one enlarged 2x by pixel
   doubling (what a picture drawn once at 100 % and enlarged would at best
   look like). Two measures, on grey levels 0..255:
   - detail: the share of A's aligned 2x2 pixel blocks whose four pixels differ
     by more than 40 grey levels, per edge pixel of the 100 % picture (a pixel
     that differs from its right or lower neighbour by more than 40). A doubled
     bitmap has uniform blocks, so 0; a drawing made at 200 % cuts through
     blocks along its edges. It must be at least 0.3.
   - sharpness: the mean of the steepest 5 % of A's pixel-to-pixel grey steps
     (|right - here| + |below - here|), against the same of B. Smoothly
     enlarging a bitmap spreads each edge over two pixels and halves its steps.
     A must reach at least 0.8 of B.

usage: hidpi_check.py <picture areas> <screenshot folder> <sheet>...
"""
import os
import subprocess
import sys

EDGE = 40


def grey(path, crop=None):
    """The picture (or a crop "WxH+X+Y" of it) as rows of grey levels."""
    command = ["convert", path]
    if crop:
        command += ["-crop", crop, "+repage"]
    command += ["-colorspace", "Gray", "-depth", "8", "pgm:-"]
    data = subprocess.run(command, capture_output=True, check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + width * height]
    return [pixels[row * width:(row + 1) * width] for row in range(height)]


def size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True, text=True)
    width, height = out.stdout.split()
    return int(width), int(height)


def doubled(rows):
    return [bytes(v for v in row for _ in (0, 1)) for row in rows for _ in (0, 1)]


def steepest_steps(rows):
    steps = []
    for y in range(len(rows) - 1):
        row, below = rows[y], rows[y + 1]
        for x in range(len(row) - 1):
            step = abs(row[x + 1] - row[x]) + abs(below[x] - row[x])
            if step:
                steps.append(step)
    if not steps:
        return 0.0
    steps.sort(reverse=True)
    top = steps[:max(1, len(steps) // 20)]
    return sum(top) / len(top)


def edge_pixels(rows):
    count = 0
    for y in range(len(rows) - 1):
        row, below = rows[y], rows[y + 1]
        for x in range(len(row) - 1):
            if abs(row[x + 1] - row[x]) > EDGE or abs(below[x] - row[x]) > EDGE:
                count += 1
    return count


def split_blocks(rows):
    count = 0
    for y in range(0, len(rows) - 1, 2):
        top, bottom = rows[y], rows[y + 1]
        for x in range(0, len(top) - 1, 2):
            block = (top[x], top[x + 1], bottom[x], bottom[x + 1])
            if max(block) - min(block) > EDGE:
                count += 1
    return count


def main():
    areas_file, folder, sheets = sys.argv[1], sys.argv[2], sys.argv[3:]
    problems = []
    checked = 0
    for sheet in sheets:
        small = os.path.join(folder, "e2e-100-%s.png" % sheet)
        large = os.path.join(folder, "e2e-200-%s.png" % sheet)
        (w1, h1), (w2, h2) = size(small), size(large)
        if (w2, h2) != (2 * w1, 2 * h1):
            problems.append("%s: %dx%d at 200 %%, %dx%d at 100 %%" % (sheet, w2, h2, w1, h1))
    for line in open(areas_file):
        sheet, picture, x, y, w, h = line.split()
        if sheet not in sheets:
            continue
        x, y, w, h = int(x), int(y), int(w), int(h)
        small = grey(os.path.join(folder, "e2e-100-%s.png" % sheet), "%dx%d+%d+%d" % (w, h, x, y))
        large = grey(os.path.join(folder, "e2e-200-%s.png" % sheet),
                     "%dx%d+%d+%d" % (2 * w, 2 * h, 2 * x, 2 * y))
        edges = edge_pixels(small)
        if edges == 0:
            continue  # nothing drawn to judge
        detail = split_blocks(large) / edges
        sharpness = steepest_steps(large) / max(steepest_steps(doubled(small)), 1.0)
        print("%s %s: detail %.2f, sharpness %.2f" % (sheet, picture, detail, sharpness))
        checked += 1
        if detail < 0.3:
            problems.append("%s %s: enlarged from a smaller drawing (detail %.2f)" % (sheet, picture, detail))
        if sharpness < 0.8:
            problems.append("%s %s: blurred (sharpness %.2f)" % (sheet, picture, sharpness))
    for problem in problems:
        print("FAIL: " + problem)
    print("%d pictures checked, %d problems" % (checked, len(problems)))
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
