"""vorlant-series as a user meets it: type lambda, read the listing, look at
the window, cover it, close it."""

import os
import signal
import time

from Xlib import X, Xatom, Xutil

import programs
import xscreen
from plot_model import series_model
from programs import CLOSING_LINE, ProgramTest, series_expected

TITLE = "Plot Dati"


class SeriesProgram(ProgramTest):
    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)

    def test_lists_plots_repaints_and_exits_when_closed(self):
        program = self.start("series")
        program.type("3.7\n")
        expected, points = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)

        [window] = self.screen.wait_for_windows(TITLE, 1)
        self.assertEqual(self.screen.frame_corner(window), (105, 105))
        area = self.screen.drawing_area(window)
        self.assertEqual(area[2:], (700, 350))

        shown = self.screen.grab(*area)
        self.assertEqual(series_model(points).mismatches(shown), [])
        self.assertEqual(shown.at(350, 40), (255, 255, 255))  # nothing above 1.0
        self.assertEqual(shown.at(17, 17), (0, 0, 0))  # the y axis' tip

        cover = self.screen.cover(*area)
        time.sleep(0.2)
        self.assertEqual(self.screen.grab(*area).at(350, 175), (128, 128, 128))
        self.screen.uncover(cover)
        self.assertEqual(self.screen.wait_for_picture(window, shown).differing_pixels(shown), 0)

        self.screen.send_close(window)
        code, output, errors = program.finish()
        self.assertEqual((code, errors), (0, ""))
        self.assertEqual(output, expected)

    def test_asks_the_window_manager_for_its_place(self):
        """The place is the user's wish (USPosition), 3 cm from the screen's
        top-left corner: 105 pixels on this 1024-pixel-wide screen."""
        program = self.start("series")
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        [window] = self.screen.wait_for_windows(TITLE, 1)
        # Read whole: python-xlib skips the x and y of the property's layout
        # (flags, x, y, width, height, ..., win_gravity).
        hints = window.get_full_property(Xatom.WM_NORMAL_HINTS, Xatom.WM_SIZE_HINTS).value
        self.assertEqual(len(hints), 18)
        flags, x, y, gravity = hints[0], hints[1], hints[2], hints[17]
        for flag in ("USPosition", "PPosition", "PWinGravity"):
            self.assertTrue(flags & getattr(Xutil, flag), f"no {flag} in {flags:#x}")
        self.assertEqual((x, y, gravity), (105, 105, X.NorthWestGravity))
        self.screen.send_close(window)
        self.assertEqual(program.finish()[:1], (0,))

    def test_ctrl_c_at_the_prompt_ends_it(self):
        program = self.start("series")
        program.read_until("lambda ")
        program.process.send_signal(signal.SIGINT)
        self.assertEqual(program.finish()[0], -signal.SIGINT)

    def test_without_a_screen_it_says_so_and_exits_1(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        program = self.start("series", env)
        program.end_input()
        code, output, errors = program.finish()
        self.assertEqual((code, output), (1, ""))
        # One line, ours, naming what is missing.
        self.assertEqual(errors.count("\n"), 1, errors)
        self.assertTrue(errors.startswith("impossibile aprire le finestre: "), errors)
        for named in ("X11 o Wayland", "DISPLAY", "WAYLAND_DISPLAY"):
            self.assertIn(named, errors)

    def test_a_screen_that_does_not_answer_is_named(self):
        env = dict(os.environ, DISPLAY=":999", WAYLAND_DISPLAY="")
        program = self.start("series", env)
        program.end_input()
        code, output, errors = program.finish()
        self.assertEqual((code, output), (1, ""))
        self.assertEqual(errors, 'impossibile aprire le finestre: lo schermo X11 ":999" non '
                                 "risponde\n")


if __name__ == "__main__":
    programs.main()
