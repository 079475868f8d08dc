"""The programs on a Wayland desktop with no X server: listings, pictures,
the close button, CTRL-C, a scaled screen and a compositor that goes away;
and on a desktop that offers both Wayland and X11. The desktop is weston,
shown in an X server of the test's own, which the test looks at and clicks
into."""

import os
import re
import signal
import time

import desktops
import programs
import xscreen
from plot_model import WHITE, scanned_model, series_model
from programs import (CLOSING_LINE, ProgramTest, bifurcation_listing, histogram_expected,
                      scale_lines, series_expected)


def find_drawing_area(picture, width):
    """(x, y) of the top-left corner of a drawing area of that width: its
    top row is a white run of exactly that length (the plot leaves a white
    margin, and the frame round it is not white)."""
    for y in range(picture.height):
        run = 0
        for x in range(picture.width + 1):
            if x < picture.width and picture.at(x, y) == WHITE:
                run += 1
                continue
            if run == width:
                return x - width, y
            run = 0
    return None


def close_button(picture, area_x, area_y, width):
    """The centre of the light glyph at the right end of the title bar."""
    light = [(x, y) for y in range(max(area_y - 30, 0), area_y)
             for x in range(area_x + width - 40, area_x + width)
             if sum(picture.at(x, y)) > 3 * 128]
    if not light:
        return None
    xs, ys = [x for x, _ in light], [y for _, y in light]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


class OnWayland(ProgramTest):
    def setUp(self):
        self.desktop = desktops.PrivateWayland()
        self.addCleanup(self.desktop.stop)
        self.screen = xscreen.Screen(self.desktop.x_display)
        self.addCleanup(self.screen.close)

    def shown_area(self, width, height, timeout=10.0):
        """The drawing area (x, y, width, height) once it is on the screen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            corner = find_drawing_area(self.screen.grab(), width)
            if corner:
                time.sleep(0.2)  # let the compositor finish the frame
                return corner + (width, height)
            time.sleep(0.1)
        raise AssertionError(f"no drawing area {width} wide on the screen")

    def assert_shows(self, model, width, height):
        area = self.shown_area(width, height)
        self.assertEqual(model.mismatches(self.screen.grab(*area)), [])
        return area

    def test_series_shows_its_picture_and_ends_from_the_close_button(self):
        program = self.start("series", self.desktop.env())
        program.type("3.7\n")
        expected, points = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        x, y, width, _ = self.assert_shows(series_model(points), 700, 350)

        button = close_button(self.screen.grab(), x, y, width)
        self.assertIsNotNone(button, "the window has no title bar")
        # libdecor draws the title bar with the plugin it prefers among those
        # installed; a run can name the one it means to test.
        with open(f"/proc/{program.process.pid}/maps") as maps:
            plugins = set(re.findall(r"/plugins-1/libdecor-(\w+)\.so", maps.read()))
        wanted = os.environ.get("VORLANT_DECORATION_PLUGIN")
        if wanted:
            self.assertEqual(plugins, {wanted}, "another title bar plugin")
        self.screen.click(*button, via=[(x + width // 2, button[1])])
        self.assertEqual(program.finish(), (0, expected, ""))

    def test_bifurcation_shows_its_picture_and_ends_on_ctrl_c(self):
        program = self.start("bifurcation", self.desktop.env())
        lines, points = bifurcation_listing()
        (xlow, xhigh), (ylow, yhigh) = programs.ranges(points)
        expected = "".join(lines + scale_lines(xlow, xhigh, ylow, yhigh)) + CLOSING_LINE
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        self.assert_shows(scanned_model(points, 0.1, 20, 10), 700, 350)
        program.process.send_signal(signal.SIGINT)
        self.assertEqual(program.finish()[0], -signal.SIGINT)

    def test_histogram_lists_and_opens_both_windows(self):
        program = self.start("histogram", self.desktop.env())
        program.type("3.7\n")
        expected, _, histogram = histogram_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        self.assert_shows(scanned_model(histogram, 0.1, 10, 10), 350, 350)
        program.process.send_signal(signal.SIGINT)
        self.assertEqual(program.finish()[0], -signal.SIGINT)


def widest_white_run(picture):
    """The length of the longest run of white pixels in any row."""
    widest = 0
    for y in range(picture.height):
        run = 0
        for x in range(picture.width):
            run = run + 1 if picture.at(x, y) == WHITE else 0
            widest = max(widest, run)
    return widest


class OnAScaledScreen(ProgramTest):
    def test_the_window_keeps_its_share_of_the_width(self):
        desktop = desktops.PrivateWayland(scale=2)
        self.addCleanup(desktop.stop)
        screen = xscreen.Screen(desktop.x_display)
        self.addCleanup(screen.close)
        program = self.start("series", desktop.env())
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        # 20 cm of a 29 cm wide screen; a centimetre is a whole number of
        # the desktop's units (17 of its 512), hence the margin
        share = 0.0
        deadline = time.monotonic() + 10
        while abs(share - 20 / 29) > 0.03 and time.monotonic() < deadline:
            time.sleep(0.2)
            share = widest_white_run(screen.grab()) / screen.width
        self.assertAlmostEqual(share, 20 / 29, delta=0.03)


class CompositorLost(ProgramTest):
    """weston ends under open windows: one line on stderr, exit 1, within
    a second."""

    def test_every_program_ends(self):
        for name in ("series", "histogram", "bifurcation"):
            with self.subTest(name=name):
                desktop = desktops.PrivateWayland()
                self.addCleanup(desktop.stop)
                program = self.start(name, desktop.env())
                if name != "bifurcation":
                    program.type("3.7\n")
                program.read_until(CLOSING_LINE)
                time.sleep(0.3)  # waiting for events by now
                desktop.process.kill()
                lost_at = time.monotonic()
                code, _, errors = program.finish(timeout=5)
                self.assertEqual(code, 1)
                self.assertEqual(errors.count("\n"), 1, errors)
                self.assertIn("desktop Wayland", errors)
                self.assertLess(time.monotonic() - lost_at, 1.0)


class BothScreensOffered(ProgramTest):
    """A Wayland desktop that runs an X server too: the program draws on the
    X screen, placed where it asks to be."""

    def test_the_window_opens_on_x11_at_its_place(self):
        desktop = desktops.PrivateWayland()
        self.addCleanup(desktop.stop)
        screen = xscreen.Screen()  # the test screen, with its window manager
        self.addCleanup(screen.close)
        env = dict(desktop.env(), DISPLAY=os.environ["DISPLAY"])
        program = self.start("series", env)
        program.type("3.7\n")
        expected, points = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        [window] = screen.wait_for_windows("Plot Dati", 1)
        self.assertEqual(screen.frame_corner(window), (105, 105))
        self.assertEqual(series_model(points).mismatches(screen.grab(*screen.drawing_area(window))),
                         [])
        screen.send_close(window)
        self.assertEqual(program.finish(), (0, expected, ""))


if __name__ == "__main__":
    programs.main()
