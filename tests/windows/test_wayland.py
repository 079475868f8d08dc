"""The Wayland backend against a compositor of the tests' own
(fake_compositor.py), for what no real compositor can be made to do:
configure never, one side only or at absurd sizes, close a window while it
opens, ping; and for what the program must do with every configure and
every buffer."""

import os
import shutil
import signal
import sysconfig
import tempfile
import time

import desktops
import programs
from desktops import base_environment
from fake_compositor import BASIC, CLIENT_SIDE, FakeCompositor
from plot_model import series_model
from programs import (CLOSING_LINE, LOST_LINES, ProgramTest, histogram_expected, memory_kb,
                      series_expected, wait_until_quiet)

WAYLAND = "il desktop Wayland indicato da WAYLAND_DISPLAY"
NO_PLUGIN = ("attenzione: le finestre non hanno barra del titolo ne' pulsante di chiusura, manca "
             "un plugin di libdecor (su Debian: il pacchetto libdecor-0-plugin-1-cairo o "
             "libdecor-0-plugin-1-gtk)\n")


class AgainstAFakeCompositor(ProgramTest):
    def fake(self, **behaviour):
        fake = FakeCompositor(**behaviour)
        self.addCleanup(fake.stop)
        return fake

    def series(self, fake):
        program = self.start("series", fake.env(base_environment()))
        program.type("3.7\n")
        return program

    def test_a_window_never_configured_ends_the_run_with_one_line(self):
        fake = self.fake(first_configure=lambda fake, window: None)
        started = time.monotonic()
        code, _, errors = self.series(fake).finish(timeout=20)
        self.assertEqual((code, errors), (1, f"impossibile aprire le finestre: {WAYLAND} non "
                                             "mostra la finestra\n"))
        self.assertLess(time.monotonic() - started, 15)

    def test_a_compositor_that_never_answers_is_refused(self):
        # One that hangs up is refused at once, well before the 5 s a silent
        # one is given.
        for behaviour, limit in ((dict(answers=False), 15), (dict(hangs_up=True), 2.5)):
            with self.subTest(**behaviour):
                started = time.monotonic()
                code, _, errors = self.series(self.fake(**behaviour)).finish(timeout=20)
                self.assertEqual((code, errors), (1, f"impossibile aprire le finestre: {WAYLAND} "
                                                     "non risponde\n"))
                self.assertLess(time.monotonic() - started, limit)

    def test_a_compositor_lacking_a_global_is_named(self):
        # The decorations are lacking where libdecor, which stands in for
        # them, cannot start.
        for lacking, preload, words in (
                ("wl_shm", None, "wl_shm"), ("xdg_wm_base", None, "xdg_wm_base"),
                (("wl_shm", "xdg_wm_base"), None, "wl_shm e xdg_wm_base"),
                ("zxdg_decoration_manager_v1", "VORLANT_NO_LIBDECOR",
                 "zxdg_decoration_manager_v1")):
            with self.subTest(lacking=lacking):
                offered = [name for name in BASIC if name not in lacking]
                environment = base_environment()
                if preload:
                    environment["LD_PRELOAD"] = os.environ[preload]
                program = self.start("series", self.fake(offered=offered).env(environment))
                program.type("3.7\n")
                code, _, errors = program.finish()
                self.assertEqual((code, errors), (1, f"impossibile aprire le finestre: {WAYLAND} "
                                                     f"non offre {words}\n"))

    def test_libdecors_words_are_told_otherwise_or_else_stay_on_standard_error(self):
        # Without any plugin of libdecor's, where the compositor offers no
        # xdg-decoration or answers that the client decorates (the kit's
        # toplevel then stays, bare); where standard error cannot be copied
        # to hold libdecor's words back, they stay on it, before the kit's
        # line. Every configure is acknowledged.
        plugins = tempfile.TemporaryDirectory(prefix="vorlant-no-plugins-")
        self.addCleanup(plugins.cleanup)
        expected, _ = series_expected(3.7)
        libdecors = "No plugins found, falling back on no decorations\n"
        undecorated = dict(offered=[name for name in BASIC if name != "zxdg_decoration_manager_v1"])
        for compositor, preload, errors in (
                (undecorated, None, NO_PLUGIN),
                (undecorated, "VORLANT_NO_STDERR_COPY", libdecors + NO_PLUGIN),
                (dict(decorating=CLIENT_SIDE), None, NO_PLUGIN)):
            with self.subTest(**compositor, preload=preload):
                fake = self.fake(**compositor)
                environment = dict(base_environment(), LIBDECOR_PLUGIN_DIR=plugins.name)
                if preload:
                    environment["LD_PRELOAD"] = os.environ[preload]
                program = self.start("series", fake.env(environment))
                program.type("3.7\n")
                self.assertEqual(program.read_until(CLOSING_LINE), expected)
                wait_until_quiet(program.process.pid)
                self.assertEqual(fake.acks, fake.sent)
                program.process.send_signal(signal.SIGINT)
                self.assertEqual(program.finish(), (-signal.SIGINT, expected, errors))

    def test_a_client_side_answer_gets_libdecors_frame(self):
        # The kit's toplevels give way before they show anything: libdecor's
        # one plugin puts a title bar above each window, as wide as it. The
        # first window closed, the program runs on, and no toplevel has gone
        # before its decoration (an error that ends a program on many
        # compositors); the last close ends the run with 0.
        # cairo's plugin: GTK's opens a connection of its own, and the fake
        # serves one client.
        cairo = (f"/usr/lib/{sysconfig.get_config_var('MULTIARCH')}/libdecor/plugins-1/"
                 "libdecor-cairo.so")  # this machine's, not a cross build's
        if not os.path.exists(cairo):
            self.skipTest("libdecor's cairo plugin is not installed")
        folder = tempfile.TemporaryDirectory(prefix="vorlant-cairo-plugin-")
        self.addCleanup(folder.cleanup)
        plugins = os.path.join(folder.name, "plugins-1")  # libdecor reads no symbolic link
        os.mkdir(plugins)
        shutil.copy(cairo, plugins)
        fake = self.fake(offered=(*BASIC, "wl_subcompositor"), decorating=CLIENT_SIDE)
        program = self.start("histogram", fake.env(dict(base_environment(),
                                                        LIBDECOR_PLUGIN_DIR=plugins)))
        program.type("3.7\n")
        expected, _, _ = histogram_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        wait_until_quiet(program.process.pid)
        self.assertEqual(programs.loaded_libdecor_plugins(program.process.pid), {"cairo"})
        windows = [window for window in fake.windows.values() if window.toplevel]
        for window, width in zip(windows, (700, 350), strict=True):
            parts = fake.frame_parts(window)
            self.assertTrue([part for part in parts if part[1] < 0 and part[2] >= width], parts)
        fake.later(lambda fake: fake.close(windows[0]))
        wait_until_quiet(program.process.pid)
        self.assertIsNone(program.process.poll(), "ended with a window open")
        fake.later(lambda fake: None)  # what the program sent is read
        self.assertEqual(fake.orphaned, [])
        fake.later(lambda fake: fake.close(windows[1]))
        self.assertEqual(program.finish(), (0, expected, ""))

    def test_shared_memory_that_cannot_be_had_ends_the_run_with_one_line(self):
        fake = self.fake()
        program = self.start("series", fake.env(dict(
            base_environment(), LD_PRELOAD=os.environ["VORLANT_NO_SHARED_MEMORY"])))
        program.type("3.7\n")
        code, _, errors = program.finish()
        self.assertEqual((code, errors), (1, "impossibile continuare: manca la memoria per il "
                                             "disegno della finestra\n"))

    def test_a_protocol_error_ends_the_run_with_one_line(self):
        # The kit's line only: libwayland's own words about the error are
        # not written.
        fake = self.fake()
        program = self.series(fake)
        expected, _ = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        wait_until_quiet(program.process.pid)
        fake.later(lambda fake: fake.send(1, 0, ("o", fake.window().surface), ("u", 2),
                                          ("s", "a fault of the test's")))
        self.assertEqual(program.finish(), (1, expected, LOST_LINES["Wayland"]))

    def test_a_close_while_the_window_opens_ends_the_run(self):
        def configure_and_close(fake, window):
            fake.configure(window)
            fake.close(window)

        fake = self.fake(first_configure=configure_and_close)
        expected, _ = series_expected(3.7)
        self.assertEqual(self.series(fake).finish(), (0, expected, ""))

    def test_the_plot_is_laid_out_in_the_size_configured_before_the_window_shows(self):
        # (width, height) configured once the window has its first buffer,
        # and the drawing area it must have then: a side of 0 is the
        # window's own; none is longer than the output's in its direction
        # (1024 x 768).
        cases = (((900, 0), (900, 350)), ((0, 500), (700, 500)), ((800, 400), (800, 400)),
                 ((2**31 - 1, 2**31 - 1), (1024, 768)), ((-5, 40000), (700, 768)))
        for offered, area in cases:
            with self.subTest(offered=offered):
                fake = self.fake(mapped=lambda fake, window: fake.configure(window, *offered))
                program = self.series(fake)
                program.read_until(CLOSING_LINE)
                wait_until_quiet(program.process.pid)
                self.assertEqual(fake.commits[-1][:2], area)
                self.assertEqual(fake.acks, fake.sent, "every configure acknowledged")
                program.kill()

    def test_an_output_not_believed_or_none_is_taken_for_a_usual_screen(self):
        # A mode of 0 pixels or beyond any display's, or no output at all:
        # 1024 x 768, 35 pixels a centimetre (the plot's 700 x 350 at the
        # start), and no buffer larger than that, under 64 MiB all told
        # (some 12), whatever the compositor configures.
        for outputs in (dict(mode=(0, 0)), dict(mode=(2**31 - 1, 2**31 - 1)),
                        dict(offered=[name for name in BASIC if name != "wl_output"])):
            with self.subTest(**outputs):
                fake = self.fake(mapped=lambda fake, window: fake.configure(window, 2**31 - 1,
                                                                            2**31 - 1),
                                 **outputs)
                program = self.series(fake)
                program.read_until(CLOSING_LINE)
                wait_until_quiet(program.process.pid)
                self.assertEqual(fake.commits[0][:2], (700, 350))
                self.assertEqual(fake.commits[-1][:2], (1024, 768))
                self.assertLess(memory_kb(program.process.pid, "VmHWM"), 64 * 1024,
                                "kB at the peak")
                program.kill()

    def test_a_fractional_scale_is_drawn_in_the_outputs_own_pixels(self):
        # The scale the compositor prefers, in 120ths, before the first
        # configure and once the window shows: the buffer in pixels at that
        # scale, the viewport the surface's size; a size of the window's own
        # keeps its pixels (700 x 350 asked, to within the rounding at 1.5,
        # exactly where the units can show them).
        cases = ((180, None, (701, 351, 1, (467, 234))), (120, 180, (701, 351, 1, (467, 234))),
                 (180, 240, (700, 350, 1, (350, 175))))
        for first, later, committed in cases:
            with self.subTest(first=first, later=later):
                def configure(fake, window):
                    fake.prefer_scale(window, first)
                    fake.configure(window)

                fake = self.fake(offered=(*BASIC, "wp_viewporter", "wp_fractional_scale_manager_v1"),
                                 first_configure=configure,
                                 mapped=lambda fake, window: later and fake.prefer_scale(window,
                                                                                         later))
                program = self.series(fake)
                program.read_until(CLOSING_LINE)
                wait_until_quiet(program.process.pid)
                self.assertEqual(fake.commits[-1], committed)
                program.kill()

    def test_a_window_that_chose_its_size_keeps_it_over_scales(self):
        # 1, 1.25, 1.5, 2 and 1 again, each once the last has shown.
        fake = self.fake(offered=(*BASIC, "wp_viewporter", "wp_fractional_scale_manager_v1"))
        program = self.series(fake)
        program.read_until(CLOSING_LINE)
        wait_until_quiet(program.process.pid)
        shown = [fake.commits[-1]]
        for scale120 in (150, 180, 240, 120):
            fake.later(lambda fake, scale120=scale120: fake.prefer_scale(fake.window(), scale120))
            wait_until_quiet(program.process.pid)
            shown.append(fake.commits[-1])
        self.assertEqual(shown, [(700, 350, 1, (700, 350)), (700, 350, 1, (560, 280)),
                                 (701, 351, 1, (467, 234)), (700, 350, 1, (350, 175)),
                                 (700, 350, 1, (700, 350))])
        program.kill()

    def test_a_release_shows_what_waited_for_it(self):
        # Both buffers held (the opening's and the plot's), a new fractional
        # scale keeps the window's pixels and waits for a buffer: the
        # release shows it, in the new viewport.
        fake = self.fake(offered=(*BASIC, "wp_viewporter", "wp_fractional_scale_manager_v1"),
                         holds=True)
        program = self.series(fake)
        program.read_until(CLOSING_LINE)
        wait_until_quiet(program.process.pid)
        fake.later(lambda fake: fake.prefer_scale(fake.window(), 240))
        wait_until_quiet(program.process.pid)
        self.assertEqual(fake.commits[-1], (700, 350, 1, (700, 350)), "nothing shown yet")
        fake.later(FakeCompositor.release_held)
        wait_until_quiet(program.process.pid)
        self.assertEqual(fake.commits[-1], (700, 350, 1, (350, 175)))
        program.kill()

    def test_each_buffer_gets_what_was_painted_while_the_other_was_shown(self):
        # Four squares painted one by one, each in the buffer not shown
        # last: the third and the fourth must show the square painted into
        # the other buffer before them.
        fake = self.fake(holds=True)
        steps = os.environ["VORLANT_PAINT_STEPS"]
        program = self.start("paint-steps", fake.env(base_environment()), os.path.dirname(steps))
        colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
        for step in range(4):
            if step > 0:
                fake.later(FakeCompositor.release_held)
                program.type("\n")
            program.read_until(f"{step}\n")
            wait_until_quiet(program.process.pid)
            picture = fake.last_picture()
            self.assertEqual([picture.at(87 + 175 * square, 175) for square in range(step + 1)],
                             colours[:step + 1], f"step {step}")
        program.kill()

    def test_every_configure_is_acknowledged_and_the_last_buffer_is_the_whole_picture(self):
        def reconfigure_and_ping(fake, window):
            fake.configure(window)
            fake.configure(window, 700, 350)
            fake.pinged = fake.ping()

        _, points = series_expected(3.7)
        for keep_first in (False, True):
            with self.subTest(keep_first=keep_first):
                fake = self.fake(mapped=reconfigure_and_ping, keep_first=keep_first)
                program = self.series(fake)
                program.read_until(CLOSING_LINE)
                wait_until_quiet(program.process.pid)
                self.assertEqual(fake.acks, fake.sent)
                self.assertIn(fake.pinged, fake.pongs, "the ping answered")
                self.assertEqual(series_model(points).mismatches(fake.last_picture())[:20], [])
                program.kill()


class WithoutATitleBarPlugin(ProgramTest):
    def test_one_line_says_what_the_windows_lack_and_the_program_runs_on(self):
        try:
            desktop = desktops.ROWS["weston-headless"].start()
        except desktops.DesktopUnavailable as reason:
            self.skipTest(f"weston: {reason}")
        self.addCleanup(desktop.stop)
        plugins = tempfile.TemporaryDirectory(prefix="vorlant-no-plugins-")
        self.addCleanup(plugins.cleanup)
        program = self.start("series", dict(desktop.env(), LIBDECOR_PLUGIN_DIR=plugins.name),
                             desktop.bin_dir, **desktop.run_options())
        program.type("3.7\n")
        expected, _ = series_expected(3.7)
        self.assertEqual(program.read_until(CLOSING_LINE), expected)
        wait_until_quiet(program.process.pid)
        self.assertIsNone(program.process.poll(), "ended with its window open")
        program.process.send_signal(signal.SIGINT)
        self.assertEqual(program.finish(), (-signal.SIGINT, expected, NO_PLUGIN))


if __name__ == "__main__":
    programs.run_tests()
