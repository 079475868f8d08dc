"""The Windows programs under wine, on the test screen, against the Linux
programs: the same whole outputs (CR LF read as LF), the same title, size
and picture, repainting, closing and CTRL-C. scripts/test-windows runs it
with a wine prefix and server of its own."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import zipfile

import desktops
import programs
import xscreen
from plot_model import series_model, settled_mismatches
from programs import CLOSING_LINE, ProgramTest, f32, series_expected

WINDOWS_BIN = os.environ.get("VORLANT_WINDOWS_BIN", "")
WINDOWS_ZIP = os.environ.get("VORLANT_WINDOWS_ZIP", "")
TITLE = "Plot Dati"
# What the Linux tests type, and what the sweep needs: nothing.
INPUTS = {
    "series": ["3.7\n", "3.9\n", "nan\n", "inf\n", "1e39\n", "-1\n", "4.1\n", "\n", ""],
    "histogram": ["3.7\n", "3.9\n", "nan\n", "1e39\n", "-1\n", "4.1\n", "\n", ""],
    "bifurcation": [""],
}
WINDOW_COUNT = {"series": 1, "histogram": 2, "bifurcation": 1}
# What every Windows has; a program linked statically needs no more (no
# compiler runtime such as libstdc++-6.dll or libwinpthread-1.dll).
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
# wine with the address space unrandomised, as the unit tests run it
# (cmake/toolchain-mingw64.cmake says why): otherwise a start now and then
# ends with exit code 1 before the program runs.
WINE = ("setarch", "-R", "wine")


class WineCase(ProgramTest):
    """Running the .exe under wine beside the Linux programs."""

    bin_dir = WINDOWS_BIN

    def setUp(self):
        if not WINDOWS_BIN:
            self.skipTest("VORLANT_WINDOWS_BIN unset: scripts/test-windows sets it")
        self.screen = xscreen.Screen()
        self.addCleanup(self.screen.close)

    def start_windows(self, name, **options):
        return self.start(name + ".exe", bin_dir=self.bin_dir, launcher=WINE, crlf=True,
                          **options)

    def assert_same_as_linux(self, name, typed):
        count = WINDOW_COUNT[name]
        linux = self.run_to_the_end(self.start(name), typed, count)
        windows = self.run_to_the_end(self.start_windows(name), typed, count)
        self.assertEqual(windows[:2], linux[:2])
        for shown, expected in zip(windows[2], linux[2]):
            self.assertEqual((shown.width, shown.height), (expected.width, expected.height))
            self.assertEqual(shown.differing_pixels(expected), 0)

    def run_to_the_end(self, program, typed, count):
        """Types, reads the whole listing, closes every window; the program's
        exit code, output and pictures (by width, narrowest first)."""
        program.type(typed)
        program.end_input()
        program.read_until(CLOSING_LINE)
        windows = self.screen.wait_for_windows(TITLE, count)
        areas = sorted((self.screen.drawing_area(w), w) for w in windows)
        by_width = sorted(areas, key=lambda area: area[0][2])
        pictures = []
        for area, window in by_width:
            pictures.append(self.settled_picture(window, area))
        for _, window in by_width:
            self.screen.send_close(window)
        code, output, _ = program.finish(timeout=20)
        return code, output, pictures

    def settled_picture(self, window, area):
        """The drawing area once two looks a moment apart agree."""
        before = self.screen.grab(*area)
        deadline = time.monotonic() + 5
        while True:
            time.sleep(0.2)
            now = self.screen.grab(*self.screen.drawing_area(window))
            if now.data == before.data or time.monotonic() > deadline:
                return now
            before = now



class BuiltPrograms(WineCase):
    def test_outputs_and_pictures_equal_the_linux_builds(self):
        for name, typed_inputs in INPUTS.items():
            for typed in typed_inputs:
                with self.subTest(name=name, typed=typed):
                    self.assert_same_as_linux(name, typed)

    def test_repaints_when_covered_resized_minimised_and_restored(self):
        program = self.start_windows("series")
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        [window] = self.screen.wait_for_windows(TITLE, 1)
        area = self.screen.drawing_area(window)
        # The outer corner at 3 cm, (105, 105); wine's frame round the
        # drawing area is 4 pixels wide with a title bar of 23, and openbox
        # adds its own outside that.
        self.assertEqual(area, (109, 128, 700, 350))
        original = self.settled_picture(window, area)

        def shows(width, height):
            expected = original.crop(width, height)
            shown = self.screen.wait_for_picture(window, expected, timeout=5)
            self.assertEqual(shown.crop(width, height).differing_pixels(expected), 0)

        cover = self.screen.cover(*area)
        time.sleep(0.2)
        self.screen.uncover(cover)
        shows(700, 350)
        self.screen.resize(window, 400, 200)
        shows(400, 200)
        self.screen.resize(window, 700, 350)
        shows(700, 350)
        self.screen.minimise(window)
        self.screen.restore(window)
        shows(700, 350)

        self.screen.send_close(window)
        self.assertEqual(program.finish(timeout=20)[0], 0)

    def test_ends_with_its_last_window_and_not_before(self):
        program = self.start_windows("histogram")
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        first, second = self.screen.wait_for_windows(TITLE, 2)
        self.screen.send_close(first)
        time.sleep(1.0)
        self.assertIsNone(program.process.poll(), "ended with a window still open")
        self.assertEqual(len(self.screen.windows_titled(TITLE)), 1)
        self.screen.send_close(second)
        self.assertEqual(program.finish(timeout=20)[0], 0)

    def test_ctrl_c_in_its_console_ends_it(self):
        # The terminal sends SIGINT to the whole foreground process group.
        program = self.start_windows("series", start_new_session=True)
        program.type("3.7\n")
        program.read_until(CLOSING_LINE)
        self.screen.wait_for_windows(TITLE, 1)
        os.killpg(program.process.pid, signal.SIGINT)
        program.finish(timeout=20)

    def test_a_crash_is_no_success(self):
        crash = os.path.join(WINDOWS_BIN, "..", "tests", "crash.exe")
        done = subprocess.run([*WINE, crash], capture_output=True, timeout=60)
        self.assertNotEqual(done.returncode, 0)


def restart_wine(env):
    """Ends the running wine server and starts one that stays up, for
    programs of that environment's screen."""
    quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["wineserver", "-k"], **quiet)
    subprocess.run(["wineserver", "-w"], **quiet)
    subprocess.run(["wineserver", "-p"], **quiet)
    subprocess.run([*WINE, "cmd.exe", "/c", "exit", "0"], **quiet)


class OnAScreenLowerThanTheWindow(WineCase):
    """Windows keeps a window within the screen: on a 2900 x 700 screen the
    20 x 10 cm window (2000 x 1000 pixels at 100 a centimetre) gets a lower
    drawing area, and the plot is laid out in the area it got, its x axis
    inside the window."""

    def setUp(self):
        if not WINDOWS_BIN:
            self.skipTest("VORLANT_WINDOWS_BIN unset: scripts/test-windows sets it")
        self.server = desktops.PrivateXServer(24, 2900, 700)
        self.addCleanup(self.server.kill)
        # wine measures the screen of the server's first program: a server
        # of its own for this screen, then again one for the test screen.
        restart_wine(self.server.env())
        self.addCleanup(restart_wine, os.environ)
        self.screen = xscreen.Screen(self.server.name)
        self.addCleanup(self.screen.close)

    def test_the_plot_fills_the_drawing_area_it_got(self):
        program = self.start_windows("series", env=self.server.env())
        program.type("3.7\n")
        expected, points = series_expected(3.7)
        program.read_until(CLOSING_LINE, timeout=60)
        [window] = self.screen.wait_for_windows(TITLE, 1, timeout=30)
        x, y, width, height = self.screen.drawing_area(window)
        self.assertEqual(width, 2000)
        self.assertLess(height, 700)
        # The window keeps its place, so its lower part lies below the
        # screen: the rows on the screen show the plot laid out for the
        # height the window got, not for the 1000 rows asked for.
        shown = (x, y, min(width, 2900 - x), min(height, 700 - y))
        model = series_model(points, 100, f32(width / 100), f32(height / 100))
        self.assertEqual(settled_mismatches(self.screen, shown, model, timeout=10), [])
        self.screen.send_close(window)
        self.assertEqual(program.finish(timeout=20), (0, expected, ""))


class FromTheZip(WineCase):
    """The download: the three programs, the README and the licence, in one
    folder; unzipped, the programs run as the built ones do."""

    PROGRAMS = [f"vorlant-{name}.exe" for name in programs.PROGRAM_NAMES]
    FILES = PROGRAMS + ["README.md", "LICENSE"]

    def setUp(self):
        if not WINDOWS_ZIP:
            self.skipTest("VORLANT_WINDOWS_ZIP unset: scripts/test-windows sets it")
        super().setUp()
        folder = tempfile.mkdtemp(prefix="vorlant-zip-")
        self.addCleanup(shutil.rmtree, folder)
        with zipfile.ZipFile(WINDOWS_ZIP) as download:
            self.names = download.namelist()
            download.extractall(folder)
        self.top = os.path.basename(WINDOWS_ZIP)[:-len(".zip")]
        self.bin_dir = os.path.join(folder, self.top)

    def test_holds_the_programs_the_readme_and_the_licence(self):
        self.assertEqual(sorted(self.names), sorted(f"{self.top}/{name}" for name in self.FILES))

    def test_its_programs_need_only_windows_own_dlls(self):
        for name in self.PROGRAMS:
            with self.subTest(name=name):
                dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                                       os.path.join(self.bin_dir, name)],
                                      capture_output=True, text=True, check=True).stdout
                imported = {line.split(":", 1)[1].strip().lower()
                            for line in dump.splitlines() if "DLL Name:" in line}
                self.assertIn("kernel32.dll", imported)
                self.assertLessEqual(imported, WINDOWS_DLLS)

    def test_its_programs_run(self):
        for name, typed in (("series", "3.7\n"), ("histogram", "3.7\n"), ("bifurcation", "")):
            with self.subTest(name=name):
                self.assert_same_as_linux(name, typed)


if __name__ == "__main__":
    programs.main()
