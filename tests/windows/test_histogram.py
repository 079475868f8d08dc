"""vorlant-histogram as a user meets it: the series window and the histogram
window over its left half, either of them closed first."""

from Xlib import error

import programs
import xscreen
from plot_model import scanned_model, settled_mismatches
from programs import CLOSING_LINE, ProgramTest, histogram_expected


class HistogramProgram(ProgramTest):
    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)
        self.expected, points, histogram = histogram_expected(3.7)
        self.series_model = scanned_model(points, 0.1, 20, 10)
        self.histogram_model = scanned_model(histogram, 0.1, 10, 10)

        self.program = self.start("histogram")
        self.program.type("3.7\n")
        self.assertEqual(self.program.read_until(CLOSING_LINE), self.expected)
        windows = self.screen.wait_for_windows("Plot Dati", 2)
        by_width = {self.screen.drawing_area(w)[2]: w for w in windows}
        self.assertEqual(sorted(by_width), [350, 700])
        self.series, self.histogram = by_width[700], by_width[350]

    def shows(self, window, model, from_x=0):
        area = self.screen.drawing_area(window)
        picture = self.screen.grab(*area)
        wrong = [m for m in model.mismatches(picture) if m[0][0] >= from_x]
        self.assertEqual(wrong, [])

    def still_running_after_closing(self, closed, left_open, model):
        """The program has taken the closed window away and then, past the
        close, repaints the one left open when it is uncovered; only then
        is it asked whether it still runs."""
        self.screen.wait_until(
            lambda: closed.id not in [w.id for w in self.screen.windows_titled("Plot Dati")],
            "taken away")
        try:
            area = self.screen.drawing_area(left_open)
        except error.XError as gone:
            self.fail(f"the window left open is gone too ({gone!r}), exit code "
                      f"{self.program.process.poll()}")
        cover = self.screen.cover(*area)
        self.screen.wait_until(lambda: self.screen.grab(*area).at(1, 1) == (128, 128, 128),
                               "covered")
        self.screen.uncover(cover)
        self.assertEqual(settled_mismatches(self.screen, area, model), [])
        self.assertIsNone(self.program.process.poll())

    def ends_with_code_0(self):
        code, output, errors = self.program.finish()
        self.assertEqual((code, errors, output), (0, "", self.expected))

    def test_both_windows_at_one_place_the_histogram_on_top(self):
        for window in (self.series, self.histogram):
            self.assertEqual(self.screen.frame_corner(window), (105, 105))
        self.assertEqual(self.screen.drawing_area(self.series)[2:], (700, 350))
        self.assertEqual(self.screen.drawing_area(self.histogram)[2:], (350, 350))
        self.shows(self.histogram, self.histogram_model)
        self.shows(self.series, self.series_model, from_x=360)  # right of the histogram

        self.screen.send_close(self.histogram)
        self.still_running_after_closing(self.histogram, self.series, self.series_model)
        self.shows(self.series, self.series_model)  # uncovered and repainted
        self.screen.send_close(self.series)
        self.ends_with_code_0()

    def test_closing_the_series_window_first_leaves_the_histogram(self):
        self.screen.send_close(self.series)
        self.still_running_after_closing(self.series, self.histogram, self.histogram_model)
        self.assertEqual(len(self.screen.windows_titled("Plot Dati")), 1)
        self.shows(self.histogram, self.histogram_model)
        self.screen.send_close(self.histogram)
        self.ends_with_code_0()


if __name__ == "__main__":
    programs.main()
