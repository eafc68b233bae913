#!/usr/bin/env python3
"""Writes the stand-in pictures: one flat picture with a border and a short label for every picture row
of the asset catalogue (farm/buildings_database_script.cpp), at its address under assets/. Each is square, one
world unit at 100 pixels per unit, because the row's scale gives the drawn size and proportions; the label is
drawn narrower or wider so that it reads upright once stretched. Also the pictures the scene holds itself: the
farm's bushes, trash and gift props, and the profile picture shown until the player's own arrives; these have
transparent surroundings. Then one simplified flag for every language of the language list
(ui/localization_start_helper.cpp), at assets/flags/<language in lower case>.png. Run by hand when rows or
languages change; the pictures are kept in the repository.
Usage: placeholder_art.py [REPO]"""
import colorsys, math, os, re, struct, sys, zlib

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


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def png(w, h, palette, rows):
    raw = b''.join(b'\x00' + bytes(r) for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0)) +
            chunk(b'PLTE', b''.join(bytes(c) for c in palette)) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


# ---- flags -------------------------------------------------------------------------------------------
# Drawn on a 3:2 field in units of its height: x from 0 to 1.5, y from 0 (top) to 1.

FLAG_W, FLAG_H = 150, 100
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
LANGUAGE_LIST = re.compile(r'LanguageList\(\) \{\s*static const std::array<[^>]*> list\{([^}]*)\};')


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def star(x, y, cx, cy, r, turn=0.0):
    """A five-pointed star with its first point `turn` radians clockwise from straight up."""
    corners = []
    for i in range(10):
        a = turn + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.382
        corners.append((cx + rr * math.sin(a), cy - rr * math.cos(a)))
    inside = False
    for (x1, y1), (x2, y2) in zip(corners, corners[1:] + corners[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def bands(t, colours):
    return colours[min(int(t * len(colours)), len(colours) - 1)]


def nordic(x, y, field, cross, inner=None, at=0.45, arm=0.2, inner_arm=0.1):
    """A cross shifted towards the hoist: `at` is the vertical bar's centre, `arm` the bar widths."""
    if inner and (abs(x - at) < inner_arm / 2 or abs(y - 0.5) < inner_arm / 2):
        return inner
    if abs(x - at) < arm / 2 or abs(y - 0.5) < arm / 2:
        return cross
    return field


def union(x, y):
    red, blue = (200, 16, 46), (1, 33, 105)
    if abs(x - 0.75) < 0.1 or abs(y - 0.5) < 0.1:
        return red
    if abs(x - 0.75) < 0.167 or abs(y - 0.5) < 0.167:
        return WHITE
    for sign in (1, -1):  # the diagonals, at a distance from the line through opposite corners
        d = abs((y - 0.5) - sign * (x - 0.75) / 1.5) / math.hypot(1, 1 / 1.5)
        if d < 0.035:
            return red
        if d < 0.1:
            return WHITE
    return blue


def taegeuk(x, y):
    red, blue = (205, 46, 58), (0, 71, 160)
    if disc(x, y, 0.75, 0.5, 0.25):
        if disc(x, y, 0.625, 0.5, 0.125):
            return red
        if disc(x, y, 0.875, 0.5, 0.125):
            return blue
        return red if y < 0.5 else blue
    for cx, cy in ((0.3, 0.2), (1.2, 0.2), (0.3, 0.8), (1.2, 0.8)):
        for bar in range(3):
            if abs(x - cx) < 0.1 and abs(y - (cy - 0.06 + bar * 0.06)) < 0.018:
                return BLACK
    return WHITE


def greek(x, y):
    blue = (13, 94, 175)
    if x < 5 / 9 and y < 5 / 9:
        return WHITE if abs(x - 5 / 18) < 1 / 18 or abs(y - 5 / 18) < 1 / 18 else blue
    return blue if int(y * 9) % 2 == 0 else WHITE


def portugal(x, y):
    if disc(x, y, 0.6, 0.5, 0.2) and not disc(x, y, 0.6, 0.5, 0.15):
        return (255, 221, 0)
    if abs(x - 0.6) < 0.08 and abs(y - 0.5) < 0.1:
        return WHITE
    return (0, 102, 0) if x < 0.6 else (255, 0, 0)


def saudi(x, y):
    green = (0, 108, 53)
    script = 0.35 < x < 1.15 and 0.3 < y < 0.44 and (int(x * 40) % 3 != 0 or y > 0.39)
    sword = (0.4 < x < 1.1 and 0.6 < y < 0.64) or (0.95 < x < 0.99 and 0.56 < y < 0.68)
    return WHITE if script or sword else green


FLAGS = {
    'Turkish': lambda x, y: WHITE if (disc(x, y, 0.5, 0.5, 0.25) and not disc(x, y, 0.5625, 0.5, 0.2)) or
    star(x, y, 0.8, 0.5, 0.125, -math.pi / 2) else (227, 10, 23),
    'English': union,
    'German': lambda x, y: bands(y, [BLACK, (221, 0, 0), (255, 206, 0)]),
    'French': lambda x, y: bands(x / 1.5, [(0, 35, 149), WHITE, (237, 41, 57)]),
    'Chinese': lambda x, y: (255, 222, 0) if star(x, y, 0.25, 0.25, 0.15) or any(
        star(x, y, cx, cy, 0.05, t) for cx, cy, t in ((0.5, 0.1, 2.2), (0.6, 0.2, 2.6), (0.6, 0.35, 3.3),
                                                      (0.5, 0.45, 3.9))) else (238, 28, 37),
    'Spanish': lambda x, y: bands(y, [(170, 21, 27), (241, 191, 0), (241, 191, 0), (170, 21, 27)]),
    'Italian': lambda x, y: bands(x / 1.5, [(0, 146, 70), WHITE, (206, 43, 55)]),
    'Portuguese': portugal,
    'Russian': lambda x, y: bands(y, [WHITE, (0, 57, 166), (213, 43, 30)]),
    'Japanese': lambda x, y: (188, 0, 45) if disc(x, y, 0.75, 0.5, 0.3) else WHITE,
    'Korean': taegeuk,
    'Arabic': saudi,
    'Dutch': lambda x, y: bands(y, [(174, 28, 40), WHITE, (33, 70, 139)]),
    'Polish': lambda x, y: bands(y, [WHITE, (220, 20, 60)]),
    'Swedish': lambda x, y: nordic(x, y, (0, 106, 167), (254, 204, 0)),
    'Norwegian': lambda x, y: nordic(x, y, (186, 12, 47), WHITE, (0, 32, 91), 0.55, 0.25, 0.125),
    'Danish': lambda x, y: nordic(x, y, (200, 16, 46), WHITE, None, 0.55, 0.14),
    'Finnish': lambda x, y: nordic(x, y, WHITE, (0, 47, 108), None, 0.55, 0.27),
    'Greek': greek,
    'Czech': lambda x, y: (17, 69, 126) if x < 0.75 * (1 - abs(2 * y - 1)) else bands(y, [WHITE, (215, 20, 26)]),
    'Hungarian': lambda x, y: bands(y, [(205, 42, 62), WHITE, (67, 111, 77)]),
    'Romanian': lambda x, y: bands(x / 1.5, [(0, 43, 127), (252, 209, 22), (206, 17, 38)]),
    'Ukrainian': lambda x, y: bands(y, [(0, 87, 183), (255, 215, 0)]),
    'Indonesian': lambda x, y: bands(y, [(255, 0, 0), WHITE]),
    'Vietnamese': lambda x, y: (255, 255, 0) if star(x, y, 0.75, 0.52, 0.3) else (218, 37, 29),
}


def flag_png(paint):
    """Each pixel is the mean of four samples, so edges are softened."""
    raw = bytearray()
    for py in range(FLAG_H):
        raw.append(0)
        for px in range(FLAG_W):
            total = [0, 0, 0]
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                c = paint((px + sx) / FLAG_H, (py + sy) / FLAG_H)
                for i in range(3):
                    total[i] += c[i]
            raw.extend(round(t / 4) for t in total)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', FLAG_W, FLAG_H, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def write_flags():
    source = open(os.path.join(repo, 'ui', 'localization_start_helper.cpp'), encoding='utf-8').read()
    found = LANGUAGE_LIST.search(source)
    if not found:
        sys.exit('the language list was not found in ui/localization_start_helper.cpp')
    languages = re.findall(r'"(\w+)"', found.group(1))
    missing = [name for name in languages if name not in FLAGS]
    if missing:
        sys.exit('no flag drawn for: ' + ', '.join(missing))
    folder = os.path.join(repo, 'assets', 'flags')
    os.makedirs(folder, exist_ok=True)
    total = 0
    for name in languages:
        data = flag_png(FLAGS[name])
        with open(os.path.join(folder, name.lower() + '.png'), 'wb') as f:
            f.write(data)
        total += len(data)
    print('%d flags, %d bytes' % (len(languages), total))


def write(address, data):
    path = os.path.join(repo, 'assets', address)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    return len(data)


def catalogue_pictures():
    source = open(os.path.join(repo, 'farm', 'buildings_database_script.cpp'), encoding='utf-8').read()
    total = count = 0
    for family, kind, skin, address, sx, sy in ROW.findall(source):
        kind, skin, sx, sy = int(kind), int(skin), float(sx), float(sy)
        total += write(address, png(SIDE, SIDE, colours(family, kind, skin),
                                    pixels(SIDE, SIDE, label(family, kind, skin), sx / sy)))
        count += 1
    return count, total


# ---- Pictures with transparent surroundings, painted from shapes ----

def rgba_png(canvas):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(v for px in row for v in px) for row in canvas.rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


class Canvas:
    """RGBA pixels, transparent at first; shapes are painted over in order with smoothed edges."""
    SUB = 3  # samples per pixel side

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.rows = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def paint(self, inside, colour):
        n = self.SUB
        for y in range(self.h):
            for x in range(self.w):
                hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
                if hits:
                    self.rows[y][x] = over(self.rows[y][x], colour, hits / (n * n))


def over(under, colour, cover):
    a = cover * (colour[3] if len(colour) > 3 else 255) / 255
    ua = under[3] / 255
    out = a + ua * (1 - a)
    if out <= 0:
        return (0, 0, 0, 0)
    mix = [(colour[k] * a + under[k] * ua * (1 - a)) / out for k in range(3)]
    return tuple(round(v) for v in mix) + (round(out * 255),)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


def shade(rgb, k):
    return tuple(min(255, max(0, round(c * k))) for c in rgb)


def outlined(canvas, shape_at, grow, fill, edge):
    """A shape with a darker rim: the grown shape in the rim colour, then the shape."""
    canvas.paint(shape_at(grow), edge)
    canvas.paint(shape_at(0), fill)


def bush(variant):
    c = Canvas(96, 80)
    green = [(86, 150, 62), (64, 132, 70), (108, 160, 58)][variant % 3]
    clumps = [[(30, 48, 22), (52, 36, 26), (70, 50, 20)], [(26, 52, 20), (48, 40, 28), (72, 46, 22), (50, 58, 22)],
              [(34, 44, 24), (62, 42, 26)]][variant % 3]
    for cx, cy, r in clumps:
        c.paint(ellipse(cx, cy, r + 3, r * 0.85 + 3), shade(green, 0.55))
    for cx, cy, r in clumps:
        c.paint(ellipse(cx, cy, r, r * 0.85), green)
        c.paint(ellipse(cx - r * 0.3, cy - r * 0.35, r * 0.35, r * 0.25), shade(green, 1.25))
    return c


def trash(variant):
    c = Canvas(96, 96)
    if variant == 0:  # a tied bin bag
        outlined(c, lambda g: ellipse(48, 58, 32 + g, 30 + g), 3, (70, 74, 80), (36, 38, 42))
        c.paint(lambda x, y: abs(x - 48) < (y - 14) * 0.5 and y < 32, (52, 55, 60))
        c.paint(ellipse(38, 50, 8, 12), (98, 104, 112))
    elif variant == 1:  # a tin can with its label
        outlined(c, lambda g: box(28 - g, 22 - g, 68 + g, 82 + g), 3, (176, 180, 186), (88, 90, 96))
        c.paint(box(28, 40, 68, 64), (196, 64, 56))
        c.paint(ellipse(48, 22, 20, 6), (206, 210, 214))
    elif variant == 2:  # a broken crate
        outlined(c, lambda g: box(16 - g, 24 - g, 80 + g, 84 + g), 3, (168, 118, 66), (92, 60, 30))
        for y0 in (38, 56, 72):
            c.paint(box(16, y0, 80, y0 + 3), (120, 82, 42))
        c.paint(lambda x, y: abs((x - 16) - (y - 24)) < 3 and 16 <= x <= 80, (120, 82, 42))
    elif variant == 3:  # an old tyre
        c.paint(ring(48, 50, 38, 14), (40, 40, 44))
        c.paint(ring(48, 50, 30, 20), (70, 70, 76))
    elif variant == 4:  # a bottle on its side
        outlined(c, lambda g: box(14 - g, 38 - g, 66 + g, 66 + g), 3, (70, 150, 90), (34, 86, 48))
        outlined(c, lambda g: box(66 - g, 46 - g, 84 + g, 58 + g), 2, (70, 150, 90), (34, 86, 48))
        c.paint(box(20, 42, 60, 47), (150, 206, 162))
    else:  # a heap of paper
        for cx, cy, rx, ry in ((32, 62, 22, 16), (60, 60, 24, 18), (46, 44, 20, 16)):
            outlined(c, lambda g, cx=cx, cy=cy, rx=rx, ry=ry: ellipse(cx, cy, rx + g, ry + g), 2, (236, 232, 218),
                     (140, 136, 124))
    return c


def gift(variant):
    c = Canvas(96, 96)
    colour = [(206, 62, 72), (64, 120, 204), (72, 168, 92), (226, 164, 48), (150, 84, 190), (232, 110, 160)][variant % 6]
    ribbon = [(250, 214, 90), (250, 250, 250), (230, 70, 70), (90, 60, 160), (250, 214, 90), (255, 255, 255)][variant % 6]
    outlined(c, lambda g: box(18 - g, 40 - g, 78 + g, 86 + g), 3, colour, shade(colour, 0.55))
    outlined(c, lambda g: box(12 - g, 30 - g, 84 + g, 42 + g), 3, shade(colour, 1.15), shade(colour, 0.55))
    c.paint(box(43, 30, 53, 86), ribbon)
    c.paint(ellipse(38, 24, 10, 7), ribbon)
    c.paint(ellipse(58, 24, 10, 7), ribbon)
    return c


def profile_picture():
    c = Canvas(128, 128)
    c.paint(box(0, 0, 128, 128), (214, 220, 228))
    c.paint(ellipse(64, 132, 46, 40), (150, 160, 174))
    c.paint(ellipse(64, 52, 24, 26), (150, 160, 174))
    return c


def scene_pictures():
    pictures = [('farm/bushes/bush_%d.png' % (i + 1), bush(i)) for i in range(3)]
    pictures += [('farm/trash/trash_%d.png' % (i + 1), trash(i)) for i in range(6)]
    pictures += [('farm/gifts/gift_%d.png' % (i + 1), gift(i)) for i in range(6)]
    pictures.append(('account/no_profile_picture.png', profile_picture()))
    return len(pictures), sum(write(address, rgba_png(canvas)) for address, canvas in pictures)


def main():
    for what, (count, total) in (('catalogue', catalogue_pictures()), ('scene', scene_pictures())):
        print('%s: %d pictures, %d bytes' % (what, count, total))
    write_flags()


main()
