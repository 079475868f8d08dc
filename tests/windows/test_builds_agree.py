"""The three programs say exactly the same, digit for digit, whichever way
they were compiled: this build and the builds named in VORLANT_COMPARE_BINS
(folders, separated by ':'), such as -O0 and -O3 -march=native ones, or
builds for other processors, run through the command in
VORLANT_COMPARE_LAUNCHER (an emulator) when it is set."""

import os
import shlex

import programs
import xscreen
from programs import BIN, CLOSING_LINE, ProgramTest

# lambda 3.7 as the examples use it, and 3.9, deeper in the chaos
RUNS = [("series", "3.7\n", 1), ("series", "3.9\n", 1), ("histogram", "3.7\n", 2),
        ("histogram", "3.9\n", 2), ("bifurcation", "", 1)]


class BuildsAgree(ProgramTest):
    def whole_output(self, bin_dir, name, typed, windows, launcher=()):
        screen = xscreen.Screen()
        self.addCleanup(screen.close)
        program = self.start(name, bin_dir=bin_dir, launcher=launcher)
        program.type(typed)
        program.read_until(CLOSING_LINE, timeout=120)
        for window in screen.wait_for_windows("Plot Dati", windows, timeout=30):
            screen.send_close(window)
        code, output, errors = program.finish(timeout=30)
        self.assertEqual((code, errors), (0, ""), f"{bin_dir}/vorlant-{name}")
        return output

    def test_every_build_lists_the_same(self):
        others = [d for d in os.environ.get("VORLANT_COMPARE_BINS", "").split(":") if d]
        launcher = shlex.split(os.environ.get("VORLANT_COMPARE_LAUNCHER", ""))
        self.assertTrue(others, "VORLANT_COMPARE_BINS names no build")
        for name, typed, windows in RUNS:
            with self.subTest(program=name, typed=typed):
                reference = self.whole_output(BIN, name, typed, windows)
                for bin_dir in others:
                    output = self.whole_output(bin_dir, name, typed, windows, launcher)
                    self.assertTrue(reference == output, f"{bin_dir}/vorlant-{name} lists otherwise")
                    print(f"{bin_dir}/vorlant-{name} {typed.strip()}: {len(output)} bytes, "
                          "the same")


if __name__ == "__main__":
    programs.main()
