"""The checks over one row of the desktops' table (desktops.DESKTOPS),
named on the command line: the listings, the windows with their titles,
where they are put, their pictures pixel for pixel, the title bar's plugin,
closing them as the desktop does, CTRL-C, and the screen lost under them.
A check the row cannot take is skipped with the row's reason."""

import os
import signal
import sys
import time
import unittest

import desktops
import programs
from desktops import (AREA_AT_3CM, ASKED_SIZE, CLIENT_SIDE, FRAME_AT_3CM, TILE, TITLE,
                      TITLE_BAR_OFF_SCREEN, WHOLE_OUTPUT, Missing, Viewer)
from plot_model import scanned_model, series_model
from programs import (CLOSING_LINE, LOST_LINES, ProgramTest, bifurcation_listing,
                      histogram_expected, scale_lines, series_expected)



class DesktopChecks(ProgramTest):
    row = None  # the row under test, set by main()
    unavailable = None  # why its desktop cannot start here, once known

    def setUp(self):
        if DesktopChecks.unavailable:
            self.skipTest(DesktopChecks.unavailable)

    def open_desktop(self):
        """The row's desktop, started afresh, and a view of it."""
        try:
            desktop = self.row.start()
        except desktops.DesktopUnavailable as reason:
            DesktopChecks.unavailable = f"{self.row.name}: {reason}"
            self.skipTest(DesktopChecks.unavailable)
        self.addCleanup(desktop.stop)
        self.view = Viewer(self.row, desktop)
        return desktop, self.view

    def start_on(self, desktop, name):
        return self.start(name, desktop.env(), desktop.bin_dir, **desktop.run_options())

    def skip_unless(self, offer):
        if isinstance(offer, Missing):
            self.skipTest(offer.reason)

    def skip_if_refused(self):
        if self.row.refusal:
            self.skipTest(f"the programs refuse this screen ({self.row.refusal}): "
                          "test_refused checks it")

    # The checks of one window, each a subtest of its own.

    def check_title(self, desktop, count):
        with self.subTest("titled"):
            self.skip_unless(self.row.windows)
            self.skip_unless(self.view.offer("titles"))
            self.assertEqual(len(desktop.windows(TITLE)), count)

    def check_picture(self, window, shown, model):
        with self.subTest("picture"):
            self.skip_unless(self.view.offer("pixels"))
            self.assertEqual(model.mismatches(shown)[:20], [])

    def check_placement(self, view, window, asked, shown, model):
        with self.subTest("placement"):
            placement = self.row.placement
            self.skip_unless(placement)
            corner = 3 * view.ppcm()
            if placement == FRAME_AT_3CM:
                self.assertEqual(view.desktop.screen.frame_corner(window.key), (corner, corner))
                self.assertEqual(window.area[2:], asked)
            elif placement == AREA_AT_3CM:
                self.assertEqual(window.area, (corner, corner) + asked)
            elif placement == ASKED_SIZE:
                # as listed, or found by the width of its top row; its left
                # column is as high
                if window.area is None:  # listed without its place
                    self.skip_unless(self.view.offer("pixels"))
                self.assertEqual(window.area[2:], asked)
                self.skip_unless(self.view.offer("pixels"))
                self.assertEqual(desktops.white_below(shown, 0, 0), asked[1])
            else:
                if placement == WHOLE_OUTPUT:
                    self.assertEqual(window.area, (0, 0, view.desktop.width,
                                                   view.desktop.height))
                if placement == TITLE_BAR_OFF_SCREEN:
                    x, y, width, height = window.area
                    self.assertEqual((x, y, width), (0, 0, view.desktop.width))
                    self.assertTrue(0 < view.desktop.height - height <= 48,
                                    f"the drawing area {height} pixels high, a title bar short")
                # The plot fills the area the system gave: the axes' arrowheads
                # end half a centimetre from its edges.
                self.skip_unless(self.view.offer("pixels"))
                self.assertEqual({tip: shown.at(*tip) for tip in model.heads},
                                 {tip: model.colour(*tip) for tip in model.heads})

    def check_decorations(self, program):
        """libdecor draws the title bar with the plugin it prefers among
        those installed; a run can name the one it means to test."""
        with self.subTest("decorations"):
            plugins = programs.loaded_libdecor_plugins(program.process.pid)
            drawn_by = self.view.desktop.decorations(self.row)
            if drawn_by != CLIENT_SIDE:
                self.assertEqual(plugins, set(), f"libdecor, where the title bar is drawn by "
                                                 f"{drawn_by}")
            else:
                self.assertEqual(len(plugins), 1, f"libdecor plugins loaded: {plugins}")
                wanted = os.environ.get("VORLANT_DECORATION_PLUGIN")
                if wanted:
                    self.assertEqual(plugins, {wanted}, "another title bar plugin")

    def close_ends(self, desktop, window, program, expected):
        with self.subTest("close"):
            self.skip_unless(self.row.close)
            desktop.close(window)
            self.assertEqual(program.finish(), (0, expected, ""))

    # The checks over the row.

    def test_series_shows_its_window_and_ends_when_closed(self):
        self.skip_if_refused()
        desktop, view = self.open_desktop()
        program = self.start_on(desktop, "series")
        program.type("3.7\n")
        expected, points = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        asked = view.asked(20, 10)
        window, shown, model = view.shown(asked, 1, lambda window: series_model(
            points, view.ppcm(), *view.layout_cm(window, 20, 10)))
        self.check_title(desktop, 1)
        self.check_picture(window, shown, model)
        self.check_placement(view, window, asked, shown, model)
        self.check_decorations(program)
        self.close_ends(desktop, window, program, expected)

    def test_histogram_ends_when_its_second_window_is_closed(self):
        self.skip_if_refused()
        desktop, view = self.open_desktop()
        program = self.start_on(desktop, "histogram")
        program.type("3.7\n")
        expected, points, histogram = histogram_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)

        # The histogram's window is the newest: on top, or in a tile of its own.
        asked = view.asked(10, 10)
        window, shown, model = view.shown(asked, 2, lambda window: scanned_model(
            histogram, 0.1, *view.layout_cm(window, 10, 10), view.ppcm()))
        self.check_title(desktop, 2)
        self.check_picture(window, shown, model)
        self.check_placement(view, window, asked, shown, model)
        # A tiling desktop splits the screen between the two windows before
        # either plot is laid out: the series plot fills its half too.
        series_layout = (20, 10)
        if self.row.placement == TILE:
            older = desktop.windows(TITLE)[-1]
            series_layout = view.layout_cm(older, 20, 10)
            with self.subTest("series plot in its tile"):
                tip_model = scanned_model(points, 0.1, *series_layout, view.ppcm())
                older_shown = desktop.grab().crop(older.area[2], older.area[3], *older.area[:2])
                self.assertEqual(tip_model.mismatches(older_shown)[:20], [])
        self.skip_unless(self.row.close)
        desktop.close(window)

        # The series window, uncovered or given the screen back, shows its
        # whole picture, and the program, woken by the close and asleep
        # again, runs on.
        window, shown, model = view.shown(view.asked(20, 10), 1, lambda window: scanned_model(
            points, 0.1, *series_layout, view.ppcm()))
        self.check_picture(window, shown, model)
        programs.wait_until_quiet(program.process.pid)
        self.assertIsNone(program.process.poll(), "ended with a window open")
        self.close_ends(desktop, window, program, expected)

    def test_bifurcation_shows_its_picture_and_ends_on_ctrl_c(self):
        self.skip_if_refused()
        desktop, view = self.open_desktop()
        program = self.start_on(desktop, "bifurcation")
        lines, points = bifurcation_listing()
        (xlow, xhigh), (ylow, yhigh) = programs.ranges(points)
        expected = "".join(lines + scale_lines(xlow, xhigh, ylow, yhigh)) + CLOSING_LINE
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        with self.subTest("shown"):
            window, shown, model = view.shown(view.asked(20, 10), 1, lambda window: scanned_model(
                points, 0.1, *view.layout_cm(window, 20, 10), view.ppcm()))
            self.check_picture(window, shown, model)
        program.process.send_signal(signal.SIGINT)
        self.assertEqual(program.finish()[0], -signal.SIGINT)

    def test_a_lost_screen_ends_every_program_with_one_line(self):
        """Killed or shut down under open windows: one line on stderr,
        exit code 1, within a second."""
        self.skip_if_refused()
        screen = self.row.screen
        for name in programs.PROGRAM_NAMES:
            for run in range(self.row.lost_runs):
                how = signal.SIGKILL if run % 2 == 0 else signal.SIGTERM
                with self.subTest(name=name, run=run, signal=how.name):
                    desktop, _ = self.open_desktop()
                    program = self.start_on(desktop, name)
                    if name != "bifurcation":
                        program.type("3.7\n")
                    program.read_until(CLOSING_LINE)
                    programs.wait_until_quiet(program.process.pid, quiet=0.3, timeout=3)
                    desktop.lose(how)
                    lost_at = time.monotonic()
                    code, _, errors = program.finish(timeout=5)
                    seconds = time.monotonic() - lost_at
                    self.assertEqual((code, errors), (1, LOST_LINES[screen]))
                    self.assertLess(seconds, 1.0)

    def test_refused(self):
        """A screen the programs cannot draw on: one line, exit code 1,
        before the headline."""
        if not self.row.refusal:
            self.skipTest("the programs draw on this screen")
        desktop, _ = self.open_desktop()
        for name in programs.PROGRAM_NAMES:
            with self.subTest(name=name):
                code, output, errors = self.start_on(desktop, name).finish()
                self.assertEqual((code, output), (1, ""))
                self.assertEqual(errors, "impossibile aprire le finestre: lo schermo X11 non "
                                         f"permette di disegnare: il suo visual e' "
                                         f"{self.row.refusal}, servono colori TrueColor a 15, "
                                         "16, 24 o 30 bit\n")


def main():
    names = sys.argv[1:]
    if len(names) != 1 or names[0] not in desktops.ROWS:
        print(f"usage: {sys.argv[0]} ROW, one of {', '.join(desktops.ROWS)}")
        sys.exit(2)
    DesktopChecks.row = desktops.ROWS[names[0]]
    print(f"{DesktopChecks.row.name}: {DesktopChecks.row.starts}")
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(DesktopChecks)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    if DesktopChecks.unavailable:
        print(f"skipped: {DesktopChecks.unavailable}")
        sys.exit(programs.SKIP)


if __name__ == "__main__":
    main()
