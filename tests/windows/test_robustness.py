"""What a user may do to the programs: resize, minimise and cover their
windows, press CTRL-C with the windows open, cut the listing short, type
strange values of lambda."""

import fcntl
import os
import signal
import subprocess
import time

import desktops
import programs
import xscreen
from plot_model import WHITE, scanned_model, series_model, settled_mismatches
from programs import (BIN, CLOSING_LINE, HEADLINE, ProgramTest, histogram_expected,
                      series_expected)

FLT_MAX = 3.4028234663852886e38


class SeriesWindowHandled(ProgramTest):
    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)
        self.program = self.start("series")
        self.program.type("3.7\n")
        self.program.read_until(CLOSING_LINE)
        [self.window] = self.screen.wait_for_windows("Plot Dati", 1)
        self.original = self.screen.grab(*self.screen.drawing_area(self.window))

    def shows(self, width, height):
        """The top-left width x height of the original picture is shown."""
        expected = self.original.crop(width, height)
        shown = self.screen.wait_for_picture(self.window, expected)
        self.assertEqual(shown.crop(width, height).differing_pixels(expected), 0)
        return shown

    def test_keeps_its_picture_when_resized_minimised_and_covered(self):
        self.screen.resize(self.window, 900, 450)
        larger = self.shows(700, 350)
        self.assertEqual(larger.at(850, 400), WHITE)
        self.assertEqual(larger.at(800, 100), WHITE)

        self.screen.resize(self.window, 400, 200)
        self.shows(400, 200)
        self.screen.resize(self.window, 700, 350)
        self.shows(700, 350)  # what was cut off comes back

        self.screen.minimise(self.window)
        self.screen.restore(self.window)
        self.shows(700, 350)

        cover = self.screen.cover(*self.screen.drawing_area(self.window))
        self.screen.uncover(cover)
        self.shows(700, 350)

        self.screen.send_close(self.window)
        self.assertEqual(self.program.finish()[:1], (0,))

    def test_ctrl_c_with_the_window_open_ends_it(self):
        self.program.process.send_signal(signal.SIGINT)
        self.assertEqual(self.program.finish()[0], -signal.SIGINT)


class StrangeLambdas(ProgramTest):
    """Each runs to the closing line; dots at no pixel are simply not drawn."""

    TYPED = [("nan\n", 0.0), ("inf\n", 0.0), ("1e39\n", FLT_MAX), ("-1\n", -1.0),
             ("4.1\n", 4.1), ("\n", 0.0), ("", 0.0)]

    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)

    def run_program(self, name, typed, expected, models):
        program = self.start(name)
        program.type(typed)
        program.end_input()
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        windows = self.screen.wait_for_windows("Plot Dati", len(models))
        by_width = {self.screen.drawing_area(w)[2]: w for w in windows}
        for width, model in sorted(models.items()):  # the narrow one is on top
            window = by_width[width]
            self.assertEqual(settled_mismatches(self.screen, self.screen.drawing_area(window), model),
                             [], f"{width} wide")
            self.screen.send_close(window)
        code, output, errors = program.finish()
        self.assertEqual((code, errors, output), (0, "", expected))

    def test_series(self):
        for typed, lam in self.TYPED:
            with self.subTest(typed=typed):
                expected, points = series_expected(lam)
                self.run_program("series", typed, expected, {700: series_model(points)})

    def test_histogram(self):
        for typed, lam in self.TYPED:
            with self.subTest(typed=typed):
                expected, points, histogram = histogram_expected(lam)
                models = {350: scanned_model(histogram, 0.1, 10, 10),
                          700: scanned_model(points, 0.1, 20, 10)}
                self.run_program("histogram", typed, expected, models)


class ClosingInTheWorstOrder(ProgramTest):
    """Every event the program sends to a window of its own (as a library
    wakes its own wait) reaches the server only after that window is gone;
    closing must still end cleanly."""

    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)
        self.shim = os.environ["VORLANT_LATE_WAKEUP"]
        self.env = dict(os.environ, LD_PRELOAD=self.shim)

    def close_all(self, name, count):
        program = self.start(name, self.env)
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        with open(f"/proc/{program.process.pid}/maps") as maps:
            self.assertIn(self.shim, maps.read(), "the shim is not in the program")
        for window in self.screen.wait_for_windows("Plot Dati", count):
            self.screen.send_close(window)
            time.sleep(0.2)  # let the program wait again before the next close
        return program.finish()

    def test_series(self):
        code, output, errors = self.close_all("series", 1)
        self.assertEqual((code, errors, output), (0, "", series_expected(3.7)[0]))

    def test_histogram(self):
        code, output, errors = self.close_all("histogram", 2)
        self.assertEqual((code, errors, output), (0, "", histogram_expected(3.7)[0]))


class BlockedConsole(ProgramTest):
    """What is drawn is on the screen even while the program cannot write
    its closing line (a paused terminal, a full pipe)."""

    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)

    def test_the_whole_picture_shows_while_the_closing_line_waits(self):
        expected, points = series_expected(3.7)
        before_closing = len(expected.encode()) - len(CLOSING_LINE)
        reader, writer = os.pipe()
        self.addCleanup(os.close, reader)
        room = fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
        os.write(writer, b"x" * (room - before_closing))  # the closing line will not fit
        process = subprocess.Popen([os.path.join(BIN, "vorlant-series")], stdin=subprocess.PIPE,
                                   stdout=writer, stderr=subprocess.DEVNULL)
        os.close(writer)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        process.stdin.write(b"3.7\n")
        process.stdin.close()

        [window] = self.screen.wait_for_windows("Plot Dati", 1)
        area = self.screen.drawing_area(window)
        self.assertEqual(settled_mismatches(self.screen, area, series_model(points)), [])
        self.assertIsNone(process.poll())

        self.screen.send_close(window)
        output = b""
        while chunk := os.read(reader, 65536):
            output += chunk
        self.assertEqual(process.wait(timeout=10), 0)
        self.assertTrue(output.endswith(expected.encode()))


class SignalsFromTheEnvironment(ProgramTest):
    def setUp(self):
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)

    def test_no_runtime_folder_leaves_stderr_empty(self):
        """As under sudo, ssh or cron: no XDG_RUNTIME_DIR."""
        env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
        program = self.start("series", env)
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        [window] = self.screen.wait_for_windows("Plot Dati", 1)
        self.screen.send_close(window)
        self.assertEqual(program.finish(), (0, series_expected(3.7)[0], ""))

    def test_ctrl_c_ends_it_whatever_sdl_is_told(self):
        env = dict(os.environ, SDL_NO_SIGNAL_HANDLERS="0")
        program = self.start("series", env)
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        program.process.send_signal(signal.SIGINT)
        self.assertEqual(program.finish()[0], -signal.SIGINT)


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


class ListingCutShort(ProgramTest):
    def test_bifurcation_into_head_ends_promptly(self):
        command = f"'{os.path.join(BIN, 'vorlant-bifurcation')}' | head -n 1"
        done = subprocess.run(["sh", "-c", command], capture_output=True, timeout=20)
        self.assertEqual(done.stdout, b"[0] 1 0.000984568\n")
        self.assertEqual(done.returncode, 0)


if __name__ == "__main__":
    programs.main()
