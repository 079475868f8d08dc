"""Where the plot's dots and axes must appear, worked out in single
precision the way the programs compute them, and what colour a pixel of the
drawing area must then show."""

import math
import time

from programs import f32, ranges

MAX_PIXEL = 1 << 24  # farther off than this, a figure is not drawn at all

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (255, 0, 0)


def pixels(cm, ppcm):
    return int(f32(ppcm * cm))


def map_points(points, xrange, yrange, width_cm, height_cm):
    """Data values to drawing-area centimetres."""
    w, h = f32(width_cm - 1), f32(height_cm - 1)
    bottom = f32(0.5 + h)
    mapped = []
    for x, y in points:
        fx = (x - xrange[0]) / (xrange[1] - xrange[0]) if xrange[1] != xrange[0] else 0.0
        fy = (y - yrange[0]) / (yrange[1] - yrange[0]) if yrange[1] != yrange[0] else 0.0
        mapped.append((f32(fx * w + 0.5), f32(bottom - fy * h)))
    return mapped


def dot_rect(centre, size_cm, ppcm):
    """(left, top, right, bottom), right and bottom excluded; None for a dot
    at a position that is no pixel."""
    half = f32(size_cm / 2)
    x, y = centre
    corners = [f32(ppcm * f32(v)) for v in (x - half, y - half, x + half, y + half)]
    if not all(math.isfinite(c) and abs(c) <= MAX_PIXEL for c in corners):
        return None
    return tuple(int(c) for c in corners)


class PlotModel:
    """The axes' lines (without arrowheads) and the dots, in drawing order."""

    def __init__(self, mapped, size_cm, width_cm, height_cm, ppcm=35):
        self.ppcm = ppcm
        self.dots = [r for r in (dot_rect(c, size_cm, ppcm) for c in mapped) if r]
        # The plot's corners as the program sums them, in single precision:
        # a drawing area the system sized need not be whole centimetres.
        bottom_cm = f32(0.5 + f32(height_cm - 1))
        right_cm = f32(0.5 + f32(width_cm - 1))
        left = pixels(0.5, ppcm)
        top = pixels(0.5, ppcm)
        bottom = pixels(bottom_cm, ppcm)
        right = pixels(right_cm, ppcm)
        thickness = f32(ppcm * f32(0.1))
        width = int(thickness)
        head = 4 * thickness
        # Each line starts at the corner moved half the thickness on, and
        # runs to the middle of its arrowhead's base.
        step = f32(f32(0.1) / 2)
        y_start = pixels(f32(bottom_cm - step), ppcm)
        x_start = pixels(f32(0.5 + step), ppcm)
        self.y_axis = (left - width // 2, math.ceil(top + head - 0.5),
                       left - width // 2 + width, y_start + 1)
        self.x_axis = (x_start, bottom - width // 2, math.ceil(right + 1 - head - 0.5),
                       bottom - width // 2 + width)
        # The arrowheads' tips are the axes' end positions.
        self.heads = {(left, top): BLACK, (left, top - 1): WHITE,
                      (right, bottom): BLACK, (right + 1, bottom): WHITE}

        self.painted = {}  # the dots' pixels, later dots over earlier ones
        for x0, y0, x1, y1 in self.dots:
            for x in range(x0, x1):
                for y in range(y0, y1):
                    on_edge = x in (x0, x1 - 1) or y in (y0, y1 - 1)
                    self.painted[(x, y)] = BLACK if on_edge else RED

    def colour(self, x, y):
        if (x, y) in self.painted:
            return self.painted[(x, y)]
        if (x, y) in self.heads:
            return self.heads[(x, y)]
        for x0, y0, x1, y1 in (self.y_axis, self.x_axis):
            if x0 <= x < x1 and y0 <= y < y1:
                return BLACK
        return WHITE

    def probes(self):
        """Every dot's centre and corner, points along both axes and the
        arrowheads' tips."""
        points = list(self.heads)
        for left, top, right, bottom in self.dots:
            points += [((left + right - 1) // 2, (top + bottom - 1) // 2), (left, top)]
        x0, y0, x1, y1 = self.y_axis
        points += [(x, y) for x in range(x0 - 1, x1 + 1) for y in range(y0 + 5, y1 - 5, 40)]
        x0, y0, x1, y1 = self.x_axis
        points += [(x, y) for y in range(y0 - 1, y1 + 1) for x in range(x0 + 5, x1 - 5, 40)]
        return points

    def mismatches(self, picture):
        """Probes whose pixel on screen differs from the model."""
        wrong = []
        for x, y in self.probes():
            if 0 <= x < picture.width and 0 <= y < picture.height:
                seen = picture.at(x, y)
                if seen != self.colour(x, y):
                    wrong.append(((x, y), seen, self.colour(x, y)))
        return wrong


def area_cm(pixels_wide, ppcm):
    """A drawing area's size in centimetres, as the program reads it."""
    return f32(f32(pixels_wide) / f32(ppcm))


def series_model(points, ppcm=35, width_cm=20, height_cm=10):
    """vorlant-series' window: y fixed to 0 ... 1.5, dots of 0.25 cm."""
    return PlotModel(map_points(points, ranges(points)[0], (0, 1.5), width_cm, height_cm), 0.25,
                     width_cm, height_cm, ppcm)


def scanned_model(points, size_cm, width_cm, height_cm, ppcm=35):
    """A window whose plot takes both ranges from its points."""
    xrange, yrange = ranges(points)
    return PlotModel(map_points(points, xrange, yrange, width_cm, height_cm), size_cm,
                     width_cm, height_cm, ppcm)


def settled_mismatches(screen, area, model, timeout=3.0):
    """The model's mismatches with the screen's area once there are none,
    or at the end of the timeout (a window just uncovered may not be
    repainted yet)."""
    deadline = time.monotonic() + timeout
    while True:
        wrong = model.mismatches(screen.grab(*area))
        if not wrong or time.monotonic() > deadline:
            return wrong
        time.sleep(0.05)
