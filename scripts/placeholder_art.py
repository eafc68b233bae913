#!/usr/bin/env python3
"""Writes the stand-in farm pictures: one flat picture with a border and a short label for every picture row
of the asset catalogue (farm/buildings_database_script.cpp), at its address under assets/. Each is square, one
world unit at 100 pixels per unit, because the row's scale gives the drawn size and proportions; the label is
drawn narrower or wider so that it reads upright once stretched. Run by hand when rows change; the pictures are
kept in the repository.
Usage: placeholder_art.py [REPO]"""
import colorsys, os, re, struct, sys, zlib

repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
ROW = re.compile(r'Picture\(k(\w+), (\d+), (\d+), \d+, "([^"]+)", \{[^}]*\}, \{(-?[\d.]+)f?, (-?[\d.]+)f?\}')

# 3x5 glyphs, rows top to bottom, '#' set.
GLYPHS = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'], '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'], '9': ['###', '#.#', '###', '..#', '###'],
    'B': ['##.', '#.#', '##.', '#.#', '##.'], 'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'F': ['###', '#..', '##.', '#..', '#..'], '-': ['...', '...', '###', '...', '...'],
}


def colours(family, kind, skin):
    hue = {'Building': (kind * 0.09) % 1.0, 'Decoration': 0.33 if kind == 0 else 0.08}[family]
    light = 0.55 + 0.25 * ((skin * 7) % 5) / 4
    fill = colorsys.hls_to_rgb(hue, light, 0.45)
    edge = colorsys.hls_to_rgb(hue, light * 0.55, 0.5)
    return [tuple(min(255, max(0, round(c * 255))) for c in rgb) for rgb in (fill, edge, (0.16, 0.12, 0.12))]


def label(family, kind, skin):
    if family == 'Building':
        return 'B%d-%d' % (kind, skin)
    return ('F%d' if kind == 1 else 'D%d') % skin


SIDE = 100


def pixels(w, h, text, stretch):
    rows = [bytearray(w) for _ in range(h)]  # palette index 0: fill
    border = max(1, min(w, h) // 16)
    for y in range(h):
        for x in range(w):
            if x < border or y < border or x >= w - border or y >= h - border:
                rows[y][x] = 1
    # stretch: how much wider than high the picture is drawn; cells are pre-squeezed by it.
    inner = w - 2 * border
    cell_y = max(1.0, min(inner * 0.8 / (4 * len(text)) * stretch, (h - 2 * border) / 2 / 5))
    cell_x = cell_y / stretch
    tw, th = (4 * len(text) - 1) * cell_x, 5 * cell_y
    ox, oy = (w - tw) / 2, (h - th) / 2
    for i, ch in enumerate(text):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(line):
                if bit != '#':
                    continue
                for y in range(round(oy + gy * cell_y), round(oy + (gy + 1) * cell_y)):
                    for x in range(round(ox + (4 * i + gx) * cell_x), round(ox + (4 * i + gx + 1) * cell_x)):
                        if 0 <= x < w and 0 <= y < h:
                            rows[y][x] = 2
    return rows


def png(w, h, palette, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(r) for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0)) +
            chunk(b'PLTE', b''.join(bytes(c) for c in palette)) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def main():
    source = open(os.path.join(repo, 'farm', 'buildings_database_script.cpp'), encoding='utf-8').read()
    total = count = 0
    for family, kind, skin, address, sx, sy in ROW.findall(source):
        kind, skin, sx, sy = int(kind), int(skin), float(sx), float(sy)
        data = png(SIDE, SIDE, colours(family, kind, skin), pixels(SIDE, SIDE, label(family, kind, skin), sx / sy))
        path = os.path.join(repo, 'assets', address)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
        total += len(data)
        count += 1
    print('%d pictures, %d bytes' % (count, total))


main()
