"""Where the plot's dots and axes must appear, worked out in single
precision the way the programs compute them, and what colour a pixel of the
drawing area must then show."""

import math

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
        left = pixels(0.5, ppcm)
        bottom = pixels(f32(height_cm - 0.5), ppcm)
        thickness = f32(ppcm * f32(0.1))
        half = int(thickness) // 2
        head = int(4 * thickness)
        self.y_axis = (left - half, pixels(0.5, ppcm) + head, left + half + 1, bottom + half + 1)
        self.x_axis = (left - half, bottom - half, pixels(f32(width_cm - 0.5), ppcm) - head,
                       bottom + half + 1)

        self.painted = {}  # the dots' pixels, later dots over earlier ones
        for x0, y0, x1, y1 in self.dots:
            for x in range(x0, x1):
                for y in range(y0, y1):
                    on_edge = x in (x0, x1 - 1) or y in (y0, y1 - 1)
                    self.painted[(x, y)] = BLACK if on_edge else RED

    def colour(self, x, y):
        if (x, y) in self.painted:
            return self.painted[(x, y)]
        for x0, y0, x1, y1 in (self.y_axis, self.x_axis):
            if x0 <= x < x1 and y0 <= y < y1:
                return BLACK
        return WHITE

    def probes(self):
        """Every dot's centre and corner, and points along both axes."""
        points = []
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


def series_model(points):
    """vorlant-series' window: y fixed to 0 ... 1.5, dots of 0.25 cm."""
    return PlotModel(map_points(points, ranges(points)[0], (0, 1.5), 20, 10), 0.25, 20, 10)


def scanned_model(points, size_cm, width_cm, height_cm):
    """A window whose plot takes both ranges from its points."""
    xrange, yrange = ranges(points)
    return PlotModel(map_points(points, xrange, yrange, width_cm, height_cm), size_cm,
                     width_cm, height_cm)
