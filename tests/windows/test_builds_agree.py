"""The three programs say exactly the same, digit for digit, whichever way
they were compiled: this build and the builds named in VORLANT_COMPARE_BINS
(folders, separated by ':'), such as -O0 and -O3 -march=native ones."""

import os

import programs
import xscreen
from programs import BIN, CLOSING_LINE, ProgramTest

RUNS = [("series", "3.7\n", 1), ("histogram", "3.7\n", 2), ("bifurcation", "", 1)]


class BuildsAgree(ProgramTest):
    def whole_output(self, bin_dir, name, typed, windows):
        screen = xscreen.Screen()
        self.addCleanup(screen.close)
        program = self.start(name, bin_dir=bin_dir)
        program.type(typed)
        program.read_until(CLOSING_LINE, timeout=60)
        for window in screen.wait_for_windows("Plot Dati", windows):
            screen.send_close(window)
        code, output, errors = program.finish()
        self.assertEqual((code, errors), (0, ""), f"{bin_dir}/vorlant-{name}")
        return output

    def test_every_build_lists_the_same(self):
        others = [d for d in os.environ.get("VORLANT_COMPARE_BINS", "").split(":") if d]
        self.assertTrue(others, "VORLANT_COMPARE_BINS names no build")
        for name, typed, windows in RUNS:
            with self.subTest(program=name):
                reference = self.whole_output(BIN, name, typed, windows)
                for bin_dir in others:
                    self.assertTrue(reference == self.whole_output(bin_dir, name, typed, windows),
                                    f"{bin_dir}/vorlant-{name} lists otherwise")


if __name__ == "__main__":
    programs.main()
