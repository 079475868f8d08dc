"""The programs on other X screens than the test screen: other colour
depths, no window manager, and a server that goes away under them."""

import time

import desktops
import programs
import xscreen
from plot_model import scanned_model, series_model, settled_mismatches
from programs import CLOSING_LINE, ProgramTest, histogram_expected, series_expected


class ScreenDepths(ProgramTest):
    """Without a window manager the drawing area itself sits at the
    placement corner, at any depth that can show the picture."""

    def private_screen(self, depth=24, width=1024, height=768):
        """A server of the test's own and a look at its screen."""
        server = desktops.PrivateXServer(depth, width, height)
        self.addCleanup(server.kill)
        screen = xscreen.Screen(server.name)
        self.addCleanup(screen.close)
        return server, screen

    def check_series(self, server, screen, area, ppcm=35):
        """vorlant-series at its place, with its picture, closed by the user."""
        program = self.start("series", server.env())
        program.type("3.7\n")
        expected, points = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        [window] = screen.wait_for_windows("Plot Dati", 1)
        self.assertEqual(screen.drawing_area(window), area)
        self.assertEqual(series_model(points, ppcm).mismatches(screen.grab(*area)), [])
        screen.send_close(window)
        self.assertEqual(program.finish(), (0, expected, ""))

    def test_the_same_picture_at_depths_16_24_and_30(self):
        for depth in (16, 24, 30):
            with self.subTest(depth=depth):
                server, screen = self.private_screen(depth)
                self.assertEqual(screen.depth, depth)
                self.check_series(server, screen, (105, 105, 700, 350))

    def test_a_1920_wide_screen_shows_both_arrowheads(self):
        server, screen = self.private_screen(24, 1920, 1080)
        # 66 pixels a centimetre: the axes are 6 pixels thick
        self.check_series(server, screen, (198, 198, 1320, 660), ppcm=66)

    def test_histogram_without_a_window_manager(self):
        server, screen = self.private_screen()
        program = self.start("histogram", server.env())
        program.type("3.7\n")
        expected, points, histogram = histogram_expected(3.7)
        program.read_until(CLOSING_LINE)
        windows = screen.wait_for_windows("Plot Dati", 2)
        by_width = {screen.drawing_area(w)[2]: w for w in windows}
        self.assertEqual(screen.drawing_area(by_width[350]), (105, 105, 350, 350))
        self.assertEqual(scanned_model(histogram, 0.1, 10, 10).mismatches(
            screen.grab(*screen.drawing_area(by_width[350]))), [])
        screen.send_close(by_width[350])
        self.assertEqual(settled_mismatches(screen, screen.drawing_area(by_width[700]),
                                            scanned_model(points, 0.1, 20, 10)), [])
        screen.send_close(by_width[700])
        self.assertEqual(program.finish(), (0, expected, ""))

    def test_a_pseudo_colour_screen_is_refused_before_the_headline(self):
        server = desktops.PrivateXServer(8)
        self.addCleanup(server.kill)
        for name in ("series", "histogram", "bifurcation"):
            with self.subTest(name=name):
                code, output, errors = self.start(name, server.env()).finish()
                self.assertEqual((code, output), (1, ""))
                self.assertEqual(errors.count("\n"), 1, errors)
                self.assertIn("8 bit", errors)


class ScreenLost(ProgramTest):
    """The X server ends under open windows: one line on stderr, exit 1,
    within a second."""

    RUNS = 10

    def run_until_lost(self, name, lose):
        server = desktops.PrivateXServer()
        self.addCleanup(server.kill)
        program = self.start(name, server.env())
        if name != "bifurcation":
            program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        lose(server)
        lost_at = time.monotonic()
        code, _, errors = program.finish(timeout=5)
        return code, errors, time.monotonic() - lost_at

    def test_every_program_ends_every_time(self):
        for name in ("series", "histogram", "bifurcation"):
            for run in range(self.RUNS):
                lose = desktops.PrivateXServer.kill if run % 2 else desktops.PrivateXServer.stop
                with self.subTest(name=name, run=run):
                    code, errors, seconds = self.run_until_lost(name, lose)
                    self.assertEqual(code, 1)
                    self.assertEqual(errors.count("\n"), 1, errors)
                    self.assertIn("schermo X11", errors)
                    self.assertLess(seconds, 1.0)


if __name__ == "__main__":
    programs.main()
