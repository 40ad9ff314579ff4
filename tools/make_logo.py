#!/usr/bin/env python3
"""Draws Quorin's pictures: the window logo and the program icons.

Outputs (paths relative to the repository root):
  ui/logo.xpm                    200x162, 256 colours, 2 characters per pixel (built into the program)
  packaging/linux/quorin.png     48x48 RGBA icon for the desktop entry
  packaging/linux/quorin-128.png 128x128 RGBA icon
  packaging/windows/quorin.ico   icon group: 32x32/16 colours, 48x48/256 colours, 32x32/256 colours

Standard library only. The output is deterministic, so re-running it gives the same files.
Usage: python3 tools/make_logo.py [repository root]
"""

import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------
# A tiny supersampling painter. Coordinates are in output pixels (floats).


class Canvas:
    def __init__(self, width, height, ss=4, background=None):
        self.w, self.h, self.ss = width, height, ss
        self.W, self.H = width * ss, height * ss
        n = self.W * self.H
        if background is None:
            self.r, self.g, self.b, self.a = [0.0] * n, [0.0] * n, [0.0] * n, [0.0] * n
        else:
            self.r, self.g, self.b = [background[0]] * n, [background[1]] * n, [background[2]] * n
            self.a = [1.0] * n

    def paint(self, bbox, inside, colour):
        """Paints colour(x, y) -> (r, g, b, alpha) wherever inside(x, y) holds, within bbox."""
        x0, y0, x1, y1 = bbox
        ss = self.ss
        i0, i1 = max(0, int(x0 * ss)), min(self.W, int(x1 * ss) + 1)
        j0, j1 = max(0, int(y0 * ss)), min(self.H, int(y1 * ss) + 1)
        for j in range(j0, j1):
            y = (j + 0.5) / ss
            row = j * self.W
            for i in range(i0, i1):
                x = (i + 0.5) / ss
                if not inside(x, y):
                    continue
                cr, cg, cb, ca = colour(x, y)
                k = row + i
                da = self.a[k]
                oa = ca + da * (1.0 - ca)
                if oa <= 0.0:
                    continue
                self.r[k] = (cr * ca + self.r[k] * da * (1.0 - ca)) / oa
                self.g[k] = (cg * ca + self.g[k] * da * (1.0 - ca)) / oa
                self.b[k] = (cb * ca + self.b[k] * da * (1.0 - ca)) / oa
                self.a[k] = oa

    def pixels(self):
        """Averages the samples: a list of (r, g, b, a) bytes, row by row."""
        ss, out = self.ss, []
        n = float(ss * ss)
        for y in range(self.h):
            for x in range(self.w):
                sr = sg = sb = sa = 0.0
                for j in range(y * ss, y * ss + ss):
                    row = j * self.W
                    for i in range(x * ss, x * ss + ss):
                        k = row + i
                        a = self.a[k]
                        sr += self.r[k] * a
                        sg += self.g[k] * a
                        sb += self.b[k] * a
                        sa += a
                if sa > 0.0:
                    px = (sr / sa, sg / sa, sb / sa, sa / n)
                else:
                    px = (0.0, 0.0, 0.0, 0.0)
                out.append(tuple(max(0, min(255, int(round(c * 255.0)))) for c in px))
        return out


def hexrgb(text):
    return (int(text[1:3], 16) / 255.0, int(text[3:5], 16) / 255.0, int(text[5:7], 16) / 255.0)


def solid(rgb, alpha=1.0):
    return lambda x, y: (rgb[0], rgb[1], rgb[2], alpha)


def vgradient(top_rgb, bottom_rgb, y0, y1, alpha=1.0):
    def colour(x, y):
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        return tuple(top_rgb[c] + (bottom_rgb[c] - top_rgb[c]) * t for c in range(3)) + (alpha,)
    return colour


def dgradient(a_rgb, b_rgb, x0, y0, x1, y1, alpha=1.0):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def colour(x, y):
        t = min(1.0, max(0.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        return tuple(a_rgb[c] + (b_rgb[c] - a_rgb[c]) * t for c in range(3)) + (alpha,)
    return colour


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return (x0, y0, x1, y1), inside


def rect(x0, y0, x1, y1):
    return (x0, y0, x1, y1), lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ellipse(cx, cy, rx, ry):
    return ((cx - rx, cy - ry, cx + rx, cy + ry),
            lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0)


# 5x7 capitals, enough for the words on the label.
FONT = {
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'N': ["10001", "11001", "10101", "10101", "10011", "10001", "10001"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    ' ': ["00000"] * 7,
}


def text_width(text, scale):
    return len(text) * 5 * scale + (len(text) - 1) * scale


def draw_text(canvas, text, cx, y0, scale, colour):
    x0 = cx - text_width(text, scale) / 2.0
    cells = set()
    for n, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == '1':
                    cells.add((n * 6 + col, row))

    def inside(x, y):
        col = int((x - x0) // scale)
        row = int((y - y0) // scale)
        return (col, row) in cells and x >= x0 and y >= y0

    canvas.paint((x0, y0, x0 + text_width(text, scale), y0 + 7 * scale), inside, colour)


# ---------------------------------------------------------------------------
# The cartridge: dark shell, grip ridges, a bright label and gold contacts.

SHELL_TOP = hexrgb("#505868")
SHELL_BOTTOM = hexrgb("#262a33")
RIDGE = hexrgb("#687184")
LABEL_A = hexrgb("#f4a53c")
LABEL_B = hexrgb("#d8406c")
SLOT = hexrgb("#17191f")
GOLD_TOP = hexrgb("#f3d277")
GOLD_BOTTOM = hexrgb("#b07f24")
WHITE = (1.0, 1.0, 1.0)
INK = hexrgb("#5a1830")


def draw_cartridge(c, x0, y0, w, h, title, subtitle, shadow=True, ridges=5, pins=14):
    x1, y1 = x0 + w, y0 + h
    radius = w * 0.085
    if shadow:
        box, inside = rounded_rect(x0 + w * 0.035, y0 + h * 0.03, x1 + w * 0.035, y1 + h * 0.03, radius)
        c.paint(box, inside, solid((0.05, 0.08, 0.15), 0.30))
    box, inside = rounded_rect(x0, y0, x1, y1, radius)
    c.paint(box, inside, vgradient(SHELL_TOP, SHELL_BOTTOM, y0, y1))
    # A light rim on the upper left edge gives the shell some volume.
    box, inside = rounded_rect(x0 + w * 0.02, y0 + h * 0.015, x0 + w * 0.05, y1 - h * 0.25, w * 0.015)
    c.paint(box, inside, solid(WHITE, 0.18))

    # Grip ridges across the top.
    step = h * 0.03
    for n in range(ridges):
        ry = y0 + h * 0.05 + n * step
        box, inside = rounded_rect(x0 + w * 0.12, ry, x1 - w * 0.12, ry + step * 0.45, step * 0.2)
        c.paint(box, inside, solid(RIDGE))

    # Label.
    lx0, ly0, lx1, ly1 = x0 + w * 0.08, y0 + h * 0.23, x1 - w * 0.08, y0 + h * 0.74
    box, inside = rounded_rect(lx0 - 1, ly0 - 1, lx1 + 1, ly1 + 1, w * 0.06)
    c.paint(box, inside, solid(WHITE, 0.55))
    box, inside = rounded_rect(lx0, ly0, lx1, ly1, w * 0.05)
    c.paint(box, inside, dgradient(LABEL_A, LABEL_B, lx0, ly0, lx1, ly1))
    # A glossy band over the upper part of the label.
    box, inside = ellipse((lx0 + lx1) / 2, ly0, (lx1 - lx0) * 0.62, (ly1 - ly0) * 0.42)
    c.paint(box, lambda x, y, f=inside: f(x, y) and ly0 <= y <= ly1 and lx0 <= x <= lx1
            and rounded_rect(lx0, ly0, lx1, ly1, w * 0.05)[1](x, y), solid(WHITE, 0.16))

    if title:
        scale = min((lx1 - lx0) * 0.84 / text_width(title, 1.0), (ly1 - ly0) * (0.42 if subtitle else 0.7) / 7.0)
        ty = ly0 + (ly1 - ly0) * (0.16 if subtitle else 0.5 - 3.5 * scale / (ly1 - ly0))
        cx = (lx0 + lx1) / 2
        draw_text(c, title, cx + scale * 0.5, ty + scale * 0.5, scale, solid(INK, 0.55))
        draw_text(c, title, cx, ty, scale, solid(WHITE))
        if subtitle:
            sscale = scale * 0.55
            draw_text(c, subtitle, cx, ly0 + (ly1 - ly0) * 0.62, sscale, solid(WHITE, 0.92))

    # Contact edge at the bottom.
    sx0, sy0, sx1, sy1 = x0 + w * 0.12, y0 + h * 0.80, x1 - w * 0.12, y1 - h * 0.02
    box, inside = rounded_rect(sx0, sy0, sx1, sy1, w * 0.02)
    c.paint(box, inside, solid(SLOT))
    pitch = (sx1 - sx0 - w * 0.04) / pins
    for n in range(pins):
        px = sx0 + w * 0.02 + n * pitch + pitch * 0.18
        box, inside = rect(px, sy0 + (sy1 - sy0) * 0.2, px + pitch * 0.62, sy1)
        c.paint(box, inside, vgradient(GOLD_TOP, GOLD_BOTTOM, sy0, sy1))


def draw_logo():
    c = Canvas(200, 162, ss=4, background=hexrgb("#e6edf7"))
    box, inside = rect(0, 0, 200, 162)
    c.paint(box, inside, vgradient(hexrgb("#eef3fa"), hexrgb("#8ea8cd"), 0, 162))
    # Soft halo behind the cartridge, fading outwards.
    def halo(x, y):
        d = ((x - 100) / 96.0) ** 2 + ((y - 80) / 78.0) ** 2
        return WHITE + (0.38 * max(0.0, 1.0 - d),)
    c.paint((0, 0, 200, 162), lambda x, y: True, halo)
    # Faint diagonal stripes across the lower corners.
    box = (0, 0, 200, 162)
    c.paint(box, lambda x, y: ((x + y) // 6) % 4 == 0 and y > 118, solid(WHITE, 0.10))
    draw_cartridge(c, 44, 8, 112, 146, "QUORIN", "WS CART")
    return c.pixels()


def draw_icon(size):
    c = Canvas(size, size, ss=8)
    w = size * 0.72
    draw_cartridge(c, (size - w) / 2, size * 0.03, w, size * 0.92, "Q", None, shadow=size >= 48,
                   ridges=3 if size < 48 else 4, pins=6 if size < 48 else 8)
    return c.pixels()


# ---------------------------------------------------------------------------
# Colour reduction (median cut) and the three file formats.


def median_cut(colours, count):
    """colours: dict rgb -> weight. Returns (palette, mapping rgb -> palette index)."""
    boxes = [list(colours.items())]
    while len(boxes) < count:
        best, best_key = None, -1
        for n, box in enumerate(boxes):
            if len(box) < 2:
                continue
            key = max(max(c[0][ch] for c in box) - min(c[0][ch] for c in box) for ch in range(3))
            key = key * sum(c[1] for c in box) ** 0.5
            if key > best_key:
                best, best_key = n, key
        if best is None:
            break
        box = boxes.pop(best)
        ch = max(range(3), key=lambda k: max(c[0][k] for c in box) - min(c[0][k] for c in box))
        box.sort(key=lambda c: (c[0][ch], c[0]))
        total, half, acc, cut = sum(c[1] for c in box), 0, 0, 1
        half = total / 2.0
        for i, c in enumerate(box):
            acc += c[1]
            if acc >= half:
                cut = max(1, min(len(box) - 1, i + 1))
                break
        boxes[best:best] = [box[:cut], box[cut:]]
    palette, mapping = [], {}
    for box in boxes:
        total = sum(c[1] for c in box)
        mean = tuple(int(round(sum(c[0][ch] * c[1] for c in box) / total)) for ch in range(3))
        for c in box:
            mapping[c[0]] = len(palette)
        palette.append(mean)
    return palette, mapping


def quantize(pixels, count, opaque_only=False):
    weights = {}
    for p in pixels:
        if opaque_only and p[3] < 128:
            continue
        weights[p[:3]] = weights.get(p[:3], 0) + 1
    palette, mapping = median_cut(weights, count)
    while len(palette) < count:  # keep the declared colour count exact
        palette.append((0, 0, 0))
    indices = [mapping.get(p[:3], 0) for p in pixels]
    return palette, indices


XPM_CHARS = "abcdefghijklmnop"  # 16 x 16 two-character codes


def write_xpm(path, name, width, height, pixels):
    palette, indices = quantize(pixels, 256)
    codes = [XPM_CHARS[n // 16] + XPM_CHARS[n % 16] for n in range(256)]
    lines = ["/* XPM */",
             "/* Quorin logo, drawn by tools/make_logo.py; regenerate rather than edit. */",
             "static const char *const %s[] = {" % name,
             '"%d %d %d 2",' % (width, height, len(palette))]
    for n, (r, g, b) in enumerate(palette):
        lines.append('"%s c #%02X%02X%02X",' % (codes[n], r, g, b))
    for y in range(height):
        row = "".join(codes[indices[y * width + x]] for x in range(width))
        lines.append('"%s"%s' % (row, "," if y + 1 < height else ""))
    lines.append("};")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write_png(path, size, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw.extend(pixels[y * size + x])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def ico_bitmap(size, pixels, colours):
    """One icon image as a palettised DIB: XOR bitmap plus AND (transparency) mask."""
    bpp = 4 if colours == 16 else 8
    palette, indices = quantize(pixels, colours, opaque_only=True)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, colours, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    xor_stride = ((size * bpp + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for y in reversed(range(size)):  # DIB rows run bottom-up
        row = bytearray(xor_stride)
        mrow = bytearray(and_stride)
        for x in range(size):
            k = y * size + x
            idx = indices[k]
            if bpp == 8:
                row[x] = idx
            else:
                row[x // 2] |= idx << (4 if x % 2 == 0 else 0)
            if pixels[k][3] < 128:
                mrow[x // 8] |= 0x80 >> (x % 8)
        xor += row
        mask += mrow
    return header + pal + bytes(xor) + bytes(mask)


def write_ico(path, images):
    """images: list of (size, pixels, colours) in the order of the icon group."""
    blobs = [ico_bitmap(size, px, colours) for size, px, colours in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, _px, colours), blob in zip(images, blobs):
        bpp = 4 if colours == 16 else 8
        out += struct.pack("<BBBBHHII", size, size, colours % 256, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    out += b"".join(blobs)
    with open(path, "wb") as f:
        f.write(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.makedirs(os.path.join(root, "packaging", "linux"), exist_ok=True)
    os.makedirs(os.path.join(root, "packaging", "windows"), exist_ok=True)

    write_xpm(os.path.join(root, "ui", "logo.xpm"), "quorin_logo_xpm", 200, 162, draw_logo())

    icon48 = draw_icon(48)
    icon32 = draw_icon(32)
    write_png(os.path.join(root, "packaging", "linux", "quorin.png"), 48, icon48)
    write_png(os.path.join(root, "packaging", "linux", "quorin-128.png"), 128, draw_icon(128))
    write_ico(os.path.join(root, "packaging", "windows", "quorin.ico"),
              [(32, icon32, 16), (48, icon48, 256), (32, icon32, 256)])


if __name__ == "__main__":
    main()
