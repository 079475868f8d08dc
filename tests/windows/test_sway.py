"""What a tiling compositor does to the programs' windows beyond the sway
row's checks (test_desktops.py): a program started while another's
windows open or close, an output's scale changed under a running program,
a window on a second output of another scale, and a floating window
resized to any size."""

import json
import time

import desktops
import programs
from plot_model import scanned_model, series_model
from programs import (CLOSING_LINE, ProgramTest, histogram_expected, memory_kb, series_expected,
                      wait_until_quiet)

ROW = desktops.ROWS["sway"]


class OnSway(ProgramTest):
    def setUp(self):
        try:
            self.desktop = ROW.start()
        except desktops.DesktopUnavailable as reason:
            self.skipTest(f"sway: {reason}")
        self.addCleanup(self.desktop.stop)
        self.view = desktops.Viewer(ROW, self.desktop)

    def sway(self, *command):
        return json.loads(self.desktop._run(["swaymsg", "-s", self.desktop._sway_socket(),
                                             *command]) or b"null")

    def series(self):
        program = self.start("series", self.desktop.env(), self.desktop.bin_dir,
                             **self.desktop.run_options())
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        return program

    def grab(self, area, output=None, scale=1):
        """A window's drawing area as the output shows it, in its own pixels."""
        shot = desktops.xscreen.read_png(self.desktop._run(
            ["grim", *(["-o", output] if output else []), "-"]))
        x, y, width, height = (side * scale for side in area)
        return shot.crop(width, height, x, y)

    def test_a_program_started_while_another_opens_or_closes_fills_its_tile(self):
        _, points = series_expected(3.7)
        for gap, histogram_open in ((0.1, True), (0.1, False), (0.0, False)):
            with self.subTest(gap=gap, histogram_open=histogram_open):
                histogram = self.start("histogram", self.desktop.env(), self.desktop.bin_dir,
                                       **self.desktop.run_options())
                histogram.type("3.7\n")
                histogram.read_until(CLOSING_LINE)
                if not histogram_open:
                    histogram.kill()
                time.sleep(gap)
                program = self.series()
                count = 3 if histogram_open else 1
                window, shown, model = self.view.shown(self.view.asked(20, 10), count,
                                                       lambda window: series_model(
                    points, self.view.ppcm(), *self.view.layout_cm(window, 20, 10)))
                self.assertEqual({tip: shown.at(*tip) for tip in model.heads},
                                 {tip: model.colour(*tip) for tip in model.heads})
                program.kill()
                histogram.kill()
                wait_for_no_window(self)

    def test_the_picture_follows_an_output_scale_changed_under_it(self):
        _, points = series_expected(3.7)
        program = self.series()
        window, _, _ = self.view.shown(self.view.asked(20, 10), 1, lambda window: series_model(
            points, self.view.ppcm(), *self.view.layout_cm(window, 20, 10)))
        laid_out = self.view.layout_cm(window, 20, 10)
        self.sway("output", "HEADLESS-1", "scale", "2")
        # The tile, half as many surface units now, is as many pixels as
        # before less the gaps: the plot, sharp, all but its last pixels.
        model = series_model(points, self.view.ppcm(), *laid_out)
        deadline = time.monotonic() + 5
        while True:
            window = self.desktop.windows(desktops.TITLE)[0]
            wrong = model.mismatches(self.grab(window.area, scale=2))
            if not wrong or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(wrong[:20], [])
        self.assertIsNone(program.process.poll())

    def test_a_window_on_a_second_output_of_scale_2_is_drawn_in_its_pixels(self):
        _, points = series_expected(3.7)
        self.sway("create_output")
        self.sway("output", "HEADLESS-2", "mode", "1024x768", "scale", "2")
        self.sway("focus", "output", "HEADLESS-2")
        program = self.series()
        wait_until_quiet(program.process.pid)
        window = self.desktop.windows(desktops.TITLE)[0]
        outputs = {o["name"]: o["rect"] for o in self.sway("-t", "get_outputs")}
        x, y, width, height = window.area
        area = (x - outputs["HEADLESS-2"]["x"], y - outputs["HEADLESS-2"]["y"], width, height)
        # Its tile is 2 x the logical size in pixels: the plot is laid out
        # in those, 35 pixels a centimetre as on the first output.
        laid_out = [desktops.area_cm(2 * side, self.view.ppcm()) for side in (width, height)]
        model = series_model(points, self.view.ppcm(), *laid_out)
        self.assertEqual(model.mismatches(self.grab(area, "HEADLESS-2", 2))[:20], [])

    def test_a_floating_window_resized_beyond_the_screen_keeps_its_memory_bounded(self):
        self.sway("floating_maximum_size -1 x -1")  # one word: -1 is no option
        self.sway('for_window [title="Plot Dati"] floating enable')
        program = self.series()
        wait_until_quiet(program.process.pid)
        before = memory_kb(program.process.pid, "VmRSS")
        self.sway(f'[title="{desktops.TITLE}"] resize set 20000 20000')
        wait_until_quiet(program.process.pid)
        # Two buffers and the backing copy of 1024 x 768 at most, 9 MiB:
        # far below the 4.5 GiB that 20000 x 20000 would take.
        self.assertLess(memory_kb(program.process.pid, "VmHWM") - before, 64 * 1024,
                        "kB more at the peak")
        self.assertIsNone(program.process.poll())


def wait_for_no_window(test):
    deadline = time.monotonic() + 5
    while test.desktop.windows(desktops.TITLE) and time.monotonic() < deadline:
        time.sleep(0.05)


if __name__ == "__main__":
    programs.run_tests()
