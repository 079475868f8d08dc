"""The three programs say exactly the same, digit for digit, whichever way
they were compiled: this build and the builds named in VORLANT_COMPARE_BINS
(folders, separated by ':'), such as -O0 and -O3 -march=native ones, or
builds for other processors, run through the command in
VORLANT_COMPARE_LAUNCHER (an emulator) when it is set. Each output is also
the one worked out here independently. With VORLANT_COMPARE_PICTURES=1 the
windows of the other builds must show, pixel for pixel, what this build's
show."""

import os
import shlex
import time

import programs
import xscreen
from programs import (BIN, CLOSING_LINE, ProgramTest, bifurcation_expected, histogram_expected,
                      series_expected)

# lambda 3.7 as the examples use it, and 3.9, deeper in the chaos
RUNS = [("series", "3.7\n", 1), ("series", "3.9\n", 1), ("histogram", "3.7\n", 2),
        ("histogram", "3.9\n", 2), ("bifurcation", "", 1)]
EXPECTED = {
    "series": lambda typed: series_expected(float(typed))[0],
    "histogram": lambda typed: histogram_expected(float(typed))[0],
    "bifurcation": lambda typed: bifurcation_expected()[0],
}
PICTURES = os.environ.get("VORLANT_COMPARE_PICTURES") == "1"


def settled_picture(screen, window, timeout=30.0):
    """The window's picture once two grabs half a second apart agree."""
    deadline = time.monotonic() + timeout
    last = screen.grab(*screen.drawing_area(window))
    while time.monotonic() < deadline:
        time.sleep(0.5)
        picture = screen.grab(*screen.drawing_area(window))
        if picture.data == last.data:
            return picture
        last = picture
    return last


class BuildsAgree(ProgramTest):
    def whole_output(self, bin_dir, name, typed, windows, launcher=(), reference=None):
        """The program's whole output and, with PICTURES, its windows'
        pictures by width: once settled, or once they show reference's."""
        screen = xscreen.Screen()
        self.addCleanup(screen.close)
        program = self.start(name, bin_dir=bin_dir, launcher=launcher)
        program.type(typed)
        program.read_until(CLOSING_LINE, timeout=120)
        found = screen.wait_for_windows("Plot Dati", windows, timeout=30)
        pictures = {}
        for window in found if PICTURES else ():
            width = screen.drawing_area(window)[2]
            if reference is None:
                pictures[width] = settled_picture(screen, window)
            elif width in reference:
                pictures[width] = screen.wait_for_picture(window, reference[width], timeout=20)
        for window in found:
            screen.send_close(window)
        code, output, errors = program.finish(timeout=30)
        self.assertEqual((code, errors), (0, ""), f"{bin_dir}/vorlant-{name}")
        return output, pictures

    def test_every_build_lists_the_same(self):
        others = [d for d in os.environ.get("VORLANT_COMPARE_BINS", "").split(":") if d]
        launcher = shlex.split(os.environ.get("VORLANT_COMPARE_LAUNCHER", ""))
        self.assertTrue(others, "VORLANT_COMPARE_BINS names no build")
        for name, typed, windows in RUNS:
            with self.subTest(program=name, typed=typed):
                reference, pictures = self.whole_output(BIN, name, typed, windows)
                self.assertTrue(reference == EXPECTED[name](typed),
                                f"{BIN}/vorlant-{name} lists otherwise than worked out here")
                for bin_dir in others:
                    output, shown = self.whole_output(bin_dir, name, typed, windows, launcher,
                                                      pictures)
                    self.assertTrue(reference == output, f"{bin_dir}/vorlant-{name} lists otherwise")
                    print(f"{bin_dir}/vorlant-{name} {typed.strip()}: {len(output)} bytes, "
                          "the same as worked out here")
                    self.assertEqual(sorted(shown), sorted(pictures), f"{bin_dir}/vorlant-{name}")
                    for width, picture in sorted(pictures.items()):
                        differing = picture.differing_pixels(shown[width])
                        self.assertEqual(differing, 0, f"{bin_dir}/vorlant-{name}: of the "
                                         f"{width} wide window's pixels, {differing} differ")
                        print(f"{bin_dir}/vorlant-{name} {typed.strip()}: the {width} wide "
                              f"window's {picture.width * picture.height} pixels the same")


if __name__ == "__main__":
    programs.main()
