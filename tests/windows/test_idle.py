"""An idle program makes no wakeup: on every row of the desktops' table
that the programs draw on, at once, vorlant-series, once its closing line
and its picture are shown, wakes not once in 10 s (its threads' context
switches stay the same) and runs one thread. Where libdecor's GTK plugin
draws the title bar, GTK's own threads are there too: the thread count is
not checked then. A row whose desktop this machine lacks is named, not
measured: its own test shows it skipped."""

import concurrent.futures
import os
import time
import unittest

import desktops
import programs
from desktops import Viewer
from plot_model import series_model
from programs import CLOSING_LINE, Program, series_expected

IDLE_SECONDS = 10


class Idle(unittest.TestCase):
    def test_every_row_has_a_test_of_its_own(self):
        registered = os.environ.get("VORLANT_DESKTOP_TESTS")
        if registered is None:
            self.skipTest("run outside CTest")
        self.assertEqual(sorted(registered.split(":")), sorted(desktops.ROWS))

    def setUp(self):
        self.runs = {}  # row name: (desktop, program) or the reason there is none
        self.unshown = {}  # row name: why its window was not seen
        self.addCleanup(self.end_runs)

    def end_runs(self):
        for run in self.runs.values():
            if not isinstance(run, str):
                desktop, program = run
                program.kill()
                desktop.stop()

    def prepare(self, row):
        """The row's desktop with vorlant-series drawn and waiting, or the
        reason it cannot be. A window that does not show is that row's
        failure, once its idle program is measured all the same."""
        try:
            desktop = row.start()
        except desktops.DesktopUnavailable as reason:
            return str(reason)
        try:
            program = Program("series", desktop.env(), desktop.bin_dir, **desktop.run_options())
        except BaseException:
            desktop.stop()
            raise
        self.runs[row.name] = (desktop, program)
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        view = Viewer(row, desktop)
        _, points = series_expected(3.7)
        unshown = None
        try:
            view.shown(view.asked(20, 10), 1, lambda window: series_model(
                points, view.ppcm(), *view.layout_cm(window, 20, 10)))
        except unittest.SkipTest:
            pass  # nothing shows where the window is: the closing line must do
        except AssertionError as problem:
            unshown = problem
        programs.wait_until_quiet(program.process.pid)
        if unshown:
            self.unshown[row.name] = unshown
        return None

    def test_no_wakeup_in_ten_seconds_and_one_thread(self):
        # The screens the programs refuse have no program to measure: they end at once.
        drawn = [row for row in desktops.DESKTOPS if not row.refusal]
        with concurrent.futures.ThreadPoolExecutor(len(drawn)) as pool:
            prepared = {row.name: pool.submit(self.prepare, row) for row in drawn}
        problems = {}
        for name, future in prepared.items():
            try:
                reason = future.result()
            except Exception as problem:  # noqa: BLE001 - reported as that row's failure
                problems[name] = problem
                continue
            if reason:
                self.runs[name] = reason
        before = {name: programs.context_switches(run[1].process.pid)
                  for name, run in self.runs.items()
                  if not isinstance(run, str) and run[1].process.poll() is None}
        time.sleep(IDLE_SECONDS)  # the one wait that is the measurement itself
        after = {}
        for name in before:
            try:
                after[name] = programs.context_switches(self.runs[name][1].process.pid)
            except FileNotFoundError:
                after[name] = None  # ended meanwhile
        for row in drawn:
            run = self.runs.get(row.name)
            if row.name not in problems and isinstance(run, str):
                # That row's own test shows it skipped, for this reason; the
                # other rows' measurements stand.
                print(f"{row.name}: not measured: {run}")
                continue
            with self.subTest(row=row.name):
                if row.name in problems:
                    raise problems[row.name]
                self.assertIn(row.name, before, "the program ended before it was measured")
                pid = run[1].process.pid
                self.assertIsNotNone(after[row.name], "the program ended while idle")
                self.assertEqual(after[row.name] - before[row.name], 0,
                                 f"wakeups in {IDLE_SECONDS} s")
                if "gtk" not in programs.loaded_libdecor_plugins(pid):  # else GTK's threads
                    self.assertEqual(programs.thread_count(pid), 1)
                if row.name in self.unshown:
                    raise self.unshown[row.name]


if __name__ == "__main__":
    programs.run_tests()
