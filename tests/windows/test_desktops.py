"""The programs on other X screens than the test screen: other colour
depths, no window manager, and a server that stops answering or goes away
under them."""

import signal
import time

from Xlib import X

import desktops
import programs
import xscreen
from plot_model import scanned_model, series_model, settled_mismatches
from programs import CLOSING_LINE, HEADLINE, ProgramTest, histogram_expected, series_expected


def visual_class_of(root):
    """The class of the screen's default visual (X.TrueColor, ...)."""
    return next(v.visual_class for d in root.allowed_depths for v in d.visuals
                if v.visual_id == root.root_visual)


class ScreenDepths(ProgramTest):
    """Without a window manager the drawing area itself sits at the
    placement corner, at any depth that can show the picture."""

    def private_screen(self, depth=24, width=1024, height=768, visual_class=None):
        """A server of the test's own and a look at its screen."""
        server = desktops.PrivateXServer(depth, width, height, visual_class)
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

    # depth, default visual class (None: Xvfb's own for that depth), what
    # the refusal names
    UNDRAWABLE = [(8, None, X.PseudoColor, "PseudoColor a 8 bit"),
                  (24, X.DirectColor, X.DirectColor, "DirectColor a 24 bit")]

    def test_a_screen_without_true_colour_is_refused_before_the_headline(self):
        for depth, asked, visual_class, named in self.UNDRAWABLE:
            server, screen = self.private_screen(depth, visual_class=asked)
            root = screen.display.screen()
            self.assertEqual((root.root_depth, visual_class_of(root)), (depth, visual_class))
            for name in ("series", "histogram", "bifurcation"):
                with self.subTest(depth=depth, name=name):
                    code, output, errors = self.start(name, server.env()).finish()
                    self.assertEqual((code, output), (1, ""))
                    self.assertEqual(errors, "impossibile aprire le finestre: lo schermo X11 non "
                                             f"permette di disegnare: il suo visual e' {named}, "
                                             "servono colori TrueColor a 15, 16, 24 o 30 bit\n")


class ScreenStopped(ProgramTest):
    """The listing reaches a pipe line by line, even while the window cannot
    open yet because the X server does not answer."""

    def test_the_listing_arrives_while_the_server_is_stopped(self):
        server = desktops.PrivateXServer()
        self.addCleanup(server.kill)
        screen = xscreen.Screen(server.name)
        self.addCleanup(screen.close)
        program = self.start("series", server.env())
        program.read_until(HEADLINE)
        self.addCleanup(server.process.send_signal, signal.SIGCONT)
        server.process.send_signal(signal.SIGSTOP)

        program.type("3.7\n")
        expected, _ = series_expected(3.7)
        listing = expected[:expected.index("Determinazione")]  # up to the scale lines
        self.assertEqual(program.read_until(listing.splitlines(True)[-1]), listing)
        self.assertIsNone(program.process.poll())

        server.process.send_signal(signal.SIGCONT)
        [window] = screen.wait_for_windows("Plot Dati", 1)
        screen.send_close(window)
        self.assertEqual(program.finish(), (0, expected, ""))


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
