"""The desktops the real-window tests run on, as one table (DESKTOPS): each
row says how its desktop starts and stops, what it offers the tests (where
it puts windows, a way to read the screen's pixels, to list windows by
title, to close a window as a user does, to lose the screen) and the
environment a program gets there. Where a desktop offers no such way the
row gives the reason instead (Missing), and the checks that need it are
skipped with that reason. test_desktops.py runs the checks over the rows,
test_idle.py measures every row's idle program at once."""

import dataclasses
import glob
import json
import math
import re
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from typing import Callable, Optional, Union

import dbus_session
import toplevels
import xscreen
from plot_model import WHITE, area_cm, pixels
from programs import BIN, PROGRAM_NAMES

TITLE = "Plot Dati"  # every program's windows

# The environment a program gets. Where WAYLAND_DISPLAY names a compositor
# that answers the programs draw there, DISPLAY or not; else on X11.
X11 = "DISPLAY only"
WAYLAND = "WAYLAND_DISPLAY and XDG_RUNTIME_DIR only"
BOTH = "DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR"
NO_COMPOSITOR = ("DISPLAY, and WAYLAND_DISPLAY and XDG_RUNTIME_DIR naming a socket no "
                 "compositor listens on")
SCREEN_IN_USE = {X11: "X11", WAYLAND: "Wayland", BOTH: "Wayland", NO_COMPOSITOR: "X11"}

# Where the desktop puts a window and how large it makes it.
FRAME_AT_3CM = "the window manager puts the frame's corner 3 cm from the screen's, at the size asked"
AREA_AT_3CM = "no window manager: the drawing area's corner is 3 cm from the screen's"
ASKED_SIZE = "the compositor places the window, at the size asked"
TILE = "the compositor tiles the window and lists its tile: the plot fills the tile"
WHOLE_OUTPUT = ("the compositor gives the window the whole screen and shows the drawing area "
                "from the screen's top left corner, the full width: the plot fills it")
TITLE_BAR_OFF_SCREEN = ("the compositor gives the window, its title bar included, the whole "
                        "screen, but shows its surface from the screen's top left corner, not "
                        "its window geometry's: the title bar lies above the screen, the drawing "
                        "area is the full width and a title bar's height short of the bottom, "
                        "and the plot fills it")

# Who draws the title bar with the close button. The program loads libdecor's
# plugin only where the compositor offers no xdg-decoration.
NO_LIBDECOR = "the window manager, or none: no libdecor plugin in the program"
CLIENT_SIDE = "the program, through its one libdecor plugin"
SERVER_SIDE = "the compositor, asked through xdg-decoration: no libdecor plugin in the program"


@dataclasses.dataclass(frozen=True)
class Missing:
    """What a desktop does not offer, and why."""
    reason: str


class DesktopUnavailable(Exception):
    """The desktop cannot start on this machine (a program not installed)."""


@dataclasses.dataclass(frozen=True)
class Row:
    name: str
    starts: str  # how, in a user's words
    start: Callable[[], "Desktop"]
    environment: str
    placement: Union[str, Missing]
    pixels: Union[str, Missing]  # the tool that reads the screen
    windows: Union[str, Missing]  # the tool that lists the shown windows
    close: Union[str, Missing]  # what closes a window, as a user does it
    lose: str  # what ends the screen under the program
    decorations: str
    lost_runs: int = 2  # per program, alternately killed and shut down
    scale: float = 1  # the output's scale: the programs draw in its own pixels all the same
    refusal: Optional[str] = None  # the programs refuse this screen, saying this
    titles: Union[str, Missing] = "listed with the windows"

    @property
    def screen(self):
        """The screen the programs draw on, from their environment."""
        return SCREEN_IN_USE[self.environment]


@dataclasses.dataclass
class Window:
    area: tuple  # (x, y, width, height) of the drawing area on the screen
    key: object = None  # the desktop's own name for it (X window, sway container id)


def require(*commands):
    for command in commands:
        if not shutil.which(command):
            raise DesktopUnavailable(f"{command} is not installed")


def read_to_end(fd):
    """A pipe's bytes up to its end."""
    chunks = []
    while True:
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)


def copy_to_run(source, destination):
    """Copies a program that is run next. cp writes the copy, not this
    process: while the tests' process held the copy open, a child another
    of its threads forked meanwhile held it open too, until that child's
    exec, and running the copy then failed with ETXTBSY."""
    subprocess.run(["cp", "--preserve=mode,timestamps", source, destination], check=True)


def wait_for(condition, what, processes=(), log=None, timeout=20.0):
    """Polls condition until it holds; fails, with the log, when a process
    ends or the time runs out."""
    deadline = time.monotonic() + timeout
    while not condition():
        ended = [p for p in processes if p.poll() is not None]
        if ended or time.monotonic() > deadline:
            output = ""
            if log:
                log.flush()
                with open(log.name, errors="replace") as text:
                    output = text.read()[-3000:]
            state = "ended" if ended else "not there in time"
            raise AssertionError(f"{what}: {state}\n{output}")
        time.sleep(0.05)


def end_process(process, how=signal.SIGTERM, group=False):
    """Ends a process this module started (with its process group when it
    leads one) and waits for it."""
    if process.poll() is None:
        try:
            if group:
                os.killpg(process.pid, how)
            else:
                process.send_signal(how)
        except ProcessLookupError:
            pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    if group:
        try:  # what the leader left behind in its group
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def base_environment():
    """The tests' environment without any screen of theirs."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER",
                         "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_SOCKET")}


def private_runtime_dir(owner=None):
    """A runtime folder of mode 0700, owned by owner (uid, gid) if given."""
    path = tempfile.mkdtemp(prefix="vorlant-desktop-")
    if owner:
        os.chown(path, *owner)
    os.chmod(path, 0o700)
    return path


class Desktop:
    """A running desktop; the subclasses fill in what their row offers."""

    width = 1024  # the screen, in pixels
    height = 768
    runtime_dir = None
    bin_dir = BIN  # where its programs run from

    def env(self):
        raise NotImplementedError

    def missing(self, offer):
        """Why this desktop, as it runs here, lacks an offer its row makes
        (a Row field's name: "pixels", "titles"), or None: another release
        of the same compositor may lack it."""
        return None

    def decorations(self, row):
        """Who draws the title bar here: the row's, unless this release or
        installation of the desktop draws none itself."""
        return row.decorations

    def run_options(self):
        """Popen options a program on this desktop runs with."""
        return {}

    def grab(self):
        """The whole screen's Picture."""
        raise NotImplementedError

    def windows(self, title):
        """The shown windows with that title, newest first."""
        raise NotImplementedError

    def close(self, window):
        raise NotImplementedError

    def lose(self, how):
        """Ends the screen under its programs."""
        raise NotImplementedError

    def stop(self):
        raise NotImplementedError

    def _wayland_env(self):
        """A program's environment on this desktop's compositor: Wayland only."""
        return dict(base_environment(), WAYLAND_DISPLAY=self.socket,
                    XDG_RUNTIME_DIR=self.runtime_dir)

    def _wait_for_socket(self, name):
        wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir, self.socket)),
                 f"{name}'s socket", [self.process], self.log)

    def _remove_runtime_dir(self):
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)


class PrivateXServer:
    """An Xvfb of its own, of the given size and depth (and default visual
    class, an X protocol number, if given), with no window manager, open to
    every user's clients if asked; stop() ends it as a shutdown does, kill()
    as a crash does."""

    FIRST_NUMBER = 100

    def __init__(self, depth=24, width=1024, height=768, visual_class=None, any_user=False):
        require("Xvfb")
        visual = [] if visual_class is None else ["-cc", str(visual_class)]
        access = ["-ac"] if any_user else []
        arguments = ["-screen", "0", f"{width}x{height}x{depth}", *visual, *access,
                     "-nolisten", "tcp", "-noreset"]
        # The numbers from FIRST_NUMBER up, so that the low ones stay free for
        # the Xwayland of the compositors under test, which look for a free
        # number among the first few dozen only (cage among 33) and end if
        # they find none. A number another server took meanwhile ends this
        # Xvfb at once, and the next number is tried.
        deadline = time.monotonic() + 20
        number = None
        for candidate in range(self.FIRST_NUMBER, self.FIRST_NUMBER + 1000):
            if os.path.exists(f"/tmp/.X{candidate}-lock"):
                continue
            number = self._start(candidate, arguments, deadline)
            if number is not None or time.monotonic() >= deadline:
                break
        if number is None:
            raise AssertionError("Xvfb did not start")
        self.number = number
        self.name = f":{self.number}"

    def _start(self, candidate, arguments, deadline):
        """Starts Xvfb as display number candidate; its number once it
        serves, or None if it ended (the number was taken) or the deadline
        passed."""
        reader, writer = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", f":{candidate}", "-displayfd", str(writer), *arguments],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        number = b""
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([reader], [], [], left)[0]:
                break
            chunk = os.read(reader, 16)
            if not chunk:
                break
            number += chunk
        os.close(reader)
        if number.endswith(b"\n"):
            return int(number)
        self._end(signal.SIGKILL)
        return None

    def env(self, **extra):
        """The environment of a program on this screen."""
        return dict(base_environment(), DISPLAY=self.name, **extra)

    def stop(self):
        self._end(signal.SIGTERM)

    def kill(self):
        # What a crashed server leaves behind (its lock and socket) the next
        # server of that number clears away itself.
        self._end(signal.SIGKILL)

    def _end(self, how):
        if self.process.poll() is None:
            self.process.send_signal(how)
        self.process.wait()


class XDesktop(Desktop):
    """An X screen of its own, with a window manager (its command, or only
    its name, and what its environment adds) or none."""

    def __init__(self, depth=24, width=1024, height=768, window_manager=None, visual_class=None,
                 manager_env=None):
        self.server = PrivateXServer(depth, width, height, visual_class)
        self.width, self.height = width, height
        self.manager = None
        try:
            if window_manager:
                command = [window_manager] if isinstance(window_manager, str) else window_manager
                window_manager = command[0]
                require(window_manager)
                self.log = tempfile.NamedTemporaryFile("w+", prefix="vorlant-wm-")
                self.manager = subprocess.Popen(command, env=self.server.env(**(manager_env or {})),
                                                stdout=self.log, stderr=subprocess.STDOUT)
            drawable = depth != 8 and visual_class is None
            self.screen = xscreen.Screen(self.server.name) if drawable else None
            if self.manager:
                wait_for(self.screen.manages_windows, f"{window_manager} on {self.server.name}",
                         [self.manager], self.log)
        except BaseException:
            self.stop()
            raise

    def env(self):
        return self.server.env()

    def grab(self):
        return self.screen.grab()

    def windows(self, title):
        found = {w.id: w for w in self.screen.windows_titled(title)}.values()
        # An X client's resource ids grow: the newest window has the largest.
        # A window closed since it was listed is not shown.
        areas = ((self.screen.drawing_area_if_open(w), w) for w in sorted(found, key=lambda w: -w.id))
        return [Window(area, w) for area, w in areas if area]

    def close(self, window):
        self.screen.send_close(window.key)

    def lose(self, how):
        self.server._end(how)

    def stop(self):
        if self.manager:
            end_process(self.manager)
            self.log.close()
        if getattr(self, "screen", None):
            try:
                self.screen.close()
            except Exception:  # the server may be gone already
                pass
        self.server.kill()


class I3(XDesktop):
    """An X screen with i3, a tiling window manager, on a configuration of
    the tests' own (without one i3 opens its first-run wizard over the
    screen): i3's defaults with no bar. Its IPC socket goes into a folder
    of its own."""

    def __init__(self):
        self.folder = private_runtime_dir()
        config = os.path.join(self.folder, "config")
        with open(config, "w") as text:
            text.write("# i3 config file (v4)\nfont pango:monospace 8\n")
        try:
            super().__init__(window_manager=["i3", "-c", config],
                             manager_env={"XDG_RUNTIME_DIR": self.folder})
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def stop(self):
        super().stop()
        shutil.rmtree(self.folder, ignore_errors=True)


class Weston(Desktop):
    """weston with its X11 backend inside an Xvfb of its own (the test
    reads and clicks into that screen), or with its headless backend,
    which has no seat and shows its screen to weston-screenshooter; with
    its Xwayland module if asked, whose X display it names in its log."""

    socket = "vorlant-test"
    XWAYLAND = re.compile(r"xserver listening on display (:\d+)")

    def __init__(self, backend="x11", width=1024, height=768, scale=1, xwayland=False):
        require("weston", *(["Xwayland"] if xwayland else []))
        self.backend, self.width, self.height = backend, width, height
        self.x_desktop = None
        self.runtime_dir = private_runtime_dir()
        self.log = open(os.path.join(self.runtime_dir, "weston.log"), "w+")
        env = dict(base_environment(), XDG_RUNTIME_DIR=self.runtime_dir)
        command = ["weston", f"--socket={self.socket}", f"--width={width // scale}",
                   f"--height={height // scale}", "--idle-time=0", "--use-pixman"]
        try:
            if backend == "x11":
                self.x_desktop = XDesktop(24, width, height)
                env["DISPLAY"] = self.x_desktop.server.name
                command += ["--backend=x11-backend.so", f"--scale={scale}"]
            else:
                require("weston-screenshooter")
                command += ["--backend=headless-backend.so", "--debug"]  # --debug: screenshots
            if xwayland:
                command.append("--xwayland")
            self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                            stderr=subprocess.STDOUT)
            self._wait_for_socket("weston")
            if xwayland:
                wait_for(lambda: self._xwayland_display() is not None, "weston's Xwayland",
                         [self.process], self.log)
                self.xwayland_display = self._xwayland_display()
            if self.x_desktop:
                # weston draws the pointer over whatever lies below it, and a
                # window may open where it starts, in the screen's middle
                self.x_desktop.screen.move_pointer(0, 0)
        except BaseException:
            self.stop()
            raise

    def _xwayland_display(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as text:
            found = self.XWAYLAND.search(text.read())
        return found and found.group(1)

    def env(self):
        return self._wayland_env()

    def grab(self):
        if self.x_desktop:
            return self.x_desktop.grab()
        with tempfile.TemporaryDirectory(prefix="vorlant-shot-") as folder:
            subprocess.run(["weston-screenshooter"], env=self.env(), cwd=folder, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            [name] = os.listdir(folder)
            with open(os.path.join(folder, name), "rb") as png:
                return xscreen.read_png(png.read())

    def close(self, window):
        """Clicks the close button of the title bar over the drawing area."""
        x, y, width, _ = window.area
        button = close_button(self.grab(), x, y, width)
        if button is None:
            raise AssertionError("the window has no close button")
        screen = self.x_desktop.screen
        screen.click(*button, via=[(x + width // 2, button[1])])
        screen.move_pointer(0, 0)  # weston draws the pointer over whatever lies below it

    def lose(self, how):
        end_process(self.process, how)

    def stop(self):
        if getattr(self, "process", None):
            end_process(self.process)
        self.log.close()
        if self.x_desktop:
            self.x_desktop.stop()
        self._remove_runtime_dir()


def unprivileged_user():
    """(uid, gid) for compositors that refuse to run as root: nobody's when
    the tests run as root, else the tests' own."""
    if os.getuid() == 0:
        return 65534, 65534
    return os.getuid(), os.getgid()


def reachable_by(path, uid):
    """Whether that user may run the file: every folder on the way open."""
    if uid == os.getuid():
        return True
    path = os.path.realpath(path)
    folder = os.path.dirname(path)
    while folder != os.path.dirname(folder):
        if not os.stat(folder).st_mode & 0o001:
            return False
        folder = os.path.dirname(folder)
    return bool(os.stat(path).st_mode & 0o001)


class Wlroots(Desktop):
    """sway on wlroots' headless backend, grim reading its screen, or cage
    on wlroots' X11 backend, its screen a window that fills an Xvfb of its
    own, read there; as an unprivileged user (both refuse root), with a
    runtime folder that user owns. The programs run as that user too. (On
    the headless backend cage shows a window that fills its screen straight
    from the window's buffer, and grim then gets an older frame.)"""

    def __init__(self, compositor):
        sway = compositor == "sway"
        require(compositor, *(["grim", "swaymsg"] if sway else []))
        self.compositor = compositor
        self.x_server = self.screen = None
        self._run_as_unprivileged_user()
        self.log = tempfile.NamedTemporaryFile("w+", prefix=f"vorlant-{compositor}-")
        env = dict(base_environment(), XDG_RUNTIME_DIR=self.runtime_dir, HOME=self.runtime_dir,
                   WLR_RENDERER="pixman")
        self.process = None
        try:
            if sway:
                env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1")
                config = os.path.join(self.runtime_dir, "config")
                with open(config, "w") as text:
                    text.write(f"output HEADLESS-1 mode {self.width}x{self.height}\n"
                               "xwayland disable\n")
                command = ["sway", "-c", config]
            else:
                # wlroots' X11 backend makes a window of 1024 x 768, the
                # screen's size. cage needs an application of its own, which
                # here only waits.
                self.x_server = PrivateXServer(width=self.width, height=self.height,
                                               any_user=True)
                self.screen = xscreen.Screen(self.x_server.name)
                env.update(WLR_BACKENDS="x11", DISPLAY=self.x_server.name)
                command = ["cage", "--", "sleep", "infinity"]
            self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            **self.run_options())
            wait_for(lambda: self._socket() is not None, f"{compositor}'s socket", [self.process],
                     self.log)
            if sway:
                wait_for(lambda: self._sway_socket() is not None, "sway's IPC socket",
                         [self.process], self.log)
            else:  # cage makes its socket before its output
                wait_for(self._output_shown, "cage's screen", [self.process], self.log)
        except BaseException:
            self.stop()
            raise
        self.socket = self._socket()

    def _run_as_unprivileged_user(self):
        """A runtime folder of that user's, and the programs within reach."""
        self.user = unprivileged_user()
        self.runtime_dir = private_runtime_dir(self.user)
        if not reachable_by(os.path.join(self.bin_dir, "vorlant-series"), self.user[0]):
            # The build is out of that user's reach (a folder of root's):
            # the programs run from copies in the runtime folder.
            copies = os.path.join(self.runtime_dir, "bin")
            os.mkdir(copies)
            for name in PROGRAM_NAMES:
                copy_to_run(os.path.join(self.bin_dir, "vorlant-" + name), copies)
            os.chown(copies, *self.user)
            self.bin_dir = copies

    def _entries(self):
        try:
            return os.listdir(self.runtime_dir)
        except FileNotFoundError:
            return []

    def _socket(self):
        names = [n for n in self._entries() if n.startswith("wayland-") and "." not in n]
        return names[0] if names else None

    def _output_shown(self):
        """Whether cage's window shows on the X screen."""
        return any(map(self.screen.is_viewable, self.screen.root.query_tree().children))

    def _sway_socket(self):
        names = [n for n in self._entries() if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime_dir, names[0]) if names else None

    def env(self):
        return dict(self._wayland_env(), HOME=self.runtime_dir)

    def run_options(self):
        if self.user[0] == os.getuid():
            return {}
        return {"user": self.user[0], "group": self.user[1], "extra_groups": []}

    def _run(self, command, **options):
        return subprocess.run(command, env=self.env(), capture_output=True, check=True,
                              timeout=10, **self.run_options(), **options).stdout

    def grab(self):
        if self.screen:
            return self.screen.grab()
        return xscreen.read_png(self._run(["grim", "-"]))

    def windows(self, title):
        tree = json.loads(self._run(["swaymsg", "-s", self._sway_socket(), "-t", "get_tree"]))
        found = []
        pending = [tree]
        while pending:
            node = pending.pop()
            pending += node.get("nodes", []) + node.get("floating_nodes", [])
            if node.get("pid") and node.get("name") == title and node.get("visible", True):
                outer, inner = node["rect"], node["window_rect"]
                found.append(Window((outer["x"] + inner["x"], outer["y"] + inner["y"],
                                     inner["width"], inner["height"]), node["id"]))
        return sorted(found, key=lambda w: -w.key)

    def close(self, window):
        self._run(["swaymsg", "-s", self._sway_socket(), f"[con_id={window.key}] kill"])

    def lose(self, how):
        end_process(self.process, how, group=True)

    def stop(self):
        if self.process:
            end_process(self.process, signal.SIGKILL, group=True)
        self.log.close()
        if self.screen:
            try:
                self.screen.close()
            except Exception:  # the server may be gone already
                pass
        if self.x_server:
            self.x_server.kill()
        self._remove_runtime_dir()


class Stacking(Wlroots):
    """labwc or wayfire, the Raspberry Pi's compositors (labwc, before it
    wayfire), on wlroots' headless backend (labwc drawing with pixman,
    wayfire with OpenGL) as an unprivileged user, on a configuration of
    the tests' own: title bars drawn by the compositor, no Xwayland for
    wayfire (labwc starts its own only when an X client comes). grim
    reads the screen, whose size is its output's (labwc's headless output
    has the backend's own size); the windows are listed and closed through
    wlr-foreign-toplevel-management, as a taskbar does."""

    CONFIGS = {
        "labwc": ("rc.xml", '<?xml version="1.0"?>\n<labwc_config>\n'
                  "  <core><decoration>server</decoration></core>\n</labwc_config>\n"),
        "wayfire": ("wayfire.ini", "[core]\nplugins = decoration\nxwayland = false\n"
                    "preferred_decoration_mode = server\n\n"
                    "[output:HEADLESS-1]\nmode = 1024x768@60000\n"),
    }

    def __init__(self, compositor):
        require(compositor, "grim")
        if compositor == "wayfire" and not glob.glob("/dev/dri/renderD*"):
            raise DesktopUnavailable("wayfire draws with OpenGL only, which needs a GPU's DRM "
                                     "render node (/dev/dri/renderD*): there is none here")
        self.compositor = compositor
        self.x_server = self.screen = self.toplevels = self.process = None
        self._run_as_unprivileged_user()
        self.log = tempfile.NamedTemporaryFile("w+", prefix=f"vorlant-{compositor}-")
        name, text = self.CONFIGS[compositor]
        config = os.path.join(self.runtime_dir, name)
        with open(config, "w") as file:
            file.write(text)
        command = {"labwc": ["labwc", "-C", self.runtime_dir],
                   "wayfire": ["wayfire", "-c", config]}[compositor]
        env = dict(base_environment(), XDG_RUNTIME_DIR=self.runtime_dir, HOME=self.runtime_dir,
                   WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1")
        if compositor == "labwc":
            env["WLR_RENDERER"] = "pixman"
        try:
            self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            **self.run_options())
            wait_for(lambda: self._socket() is not None, f"{compositor}'s socket", [self.process],
                     self.log)
            self.socket = self._socket()
            wait_for(self._screen_shown, f"{compositor}'s screen", [self.process], self.log)
            self.toplevels = toplevels.Toplevels(os.path.join(self.runtime_dir, self.socket))
        except BaseException:
            self.stop()
            raise

    def _screen_shown(self):
        """Whether grim reads the output; its size is then the screen's."""
        try:
            picture = self.grab()
        except subprocess.CalledProcessError:
            return False
        self.width, self.height = picture.width, picture.height
        return True

    def windows(self, title):
        return [Window(None, handle) for handle in self.toplevels.titled(title)]

    def close(self, window):
        self.toplevels.close(window.key)

    def stop(self):
        if self.toplevels:
            self.toplevels.close_connection()
        if self.process:
            # Ended as a shutdown does, labwc takes away the X display
            # sockets and lock files it holds in /tmp for Xwayland.
            end_process(self.process, signal.SIGTERM, group=True)
        super().stop()


class SessionBus:
    """A D-Bus session bus of the desktop's own."""

    def __init__(self):
        require("dbus-daemon")
        reader, writer = os.pipe()
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", f"--print-address={writer}"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        address = b""
        deadline = time.monotonic() + 10
        while not address.endswith(b"\n") and time.monotonic() < deadline:
            if not select.select([reader], [], [], 1)[0]:
                continue
            chunk = os.read(reader, 4096)
            if not chunk:
                break
            address += chunk
        os.close(reader)
        if not address.endswith(b"\n"):
            self.stop()
            raise AssertionError("dbus-daemon did not start")
        self.address = address.decode().strip()

    def stop(self):
        end_process(self.process)


class SessionBusCompositor(Desktop):
    """A compositor driven over D-Bus, on a session bus of its own, with its
    log in its runtime folder; with Xwayland, it names Xwayland's display
    to a program it starts, which writes it down."""

    xwayland_display = None

    def start_on_session_bus(self, name, command, environment, ready, what):
        """Starts it and waits for its Wayland socket and until `ready`
        answers."""
        self.bus = SessionBus()
        self.log = open(os.path.join(self.runtime_dir, f"{name}.log"), "w+")
        env = dict(base_environment(), XDG_RUNTIME_DIR=self.runtime_dir,
                   HOME=self.runtime_dir, DBUS_SESSION_BUS_ADDRESS=self.bus.address,
                   **environment)
        self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.connection = None
        try:
            self._wait_for_socket(name)
            self.connection = dbus_session.Connection(self.bus.address)
            wait_for(ready, what, [self.process], self.log)
        except BaseException:
            self.stop()
            raise

    def _telling_xwayland_display(self):
        """A program for the compositor to start, which writes the DISPLAY
        and XAUTHORITY it is given (its Xwayland's, which refuses a client
        without that file's key) into the runtime folder, then lasts as
        long as the folder, which goes with the desktop: mutter ends when
        the program it started ends."""
        script = os.path.join(self.runtime_dir, "tell-display")
        told = os.path.join(self.runtime_dir, "display")
        with open(script, "w") as text:
            text.write(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" > {told}.new\n'
                       f'mv {told}.new {told}\nwhile [ -e {told} ]; do sleep 1; done\n')
        os.chmod(script, 0o755)
        return script

    def _wait_for_xwayland_display(self):
        told = os.path.join(self.runtime_dir, "display")
        wait_for(lambda: os.path.exists(told), "the compositor's Xwayland", [self.process],
                 self.log)
        with open(told) as text:
            self.xwayland_display, self.xauthority = text.read().split("\n")[:2]

    def env(self):
        """Wayland's names, and DISPLAY and XAUTHORITY where the compositor
        runs Xwayland, as in a GNOME or KDE Wayland session."""
        env = self._wayland_env()
        if self.xwayland_display:
            env["DISPLAY"] = self.xwayland_display
            env.pop("XAUTHORITY", None)  # the tests' own is not Xwayland's
            if self.xauthority:
                env["XAUTHORITY"] = self.xauthority
        return env

    def _log_text(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as text:
            return text.read()

    def lose(self, how):
        end_process(self.process, how)

    def stop(self):
        if self.connection:
            self.connection.close()
        end_process(self.process)
        self.bus.stop()
        self.log.close()
        self._remove_runtime_dir()


class Mutter(SessionBusCompositor):
    """mutter as a headless Wayland compositor on a D-Bus session of its own;
    its RemoteDesktop interface presses keys, and its ScreenCast interface
    shows the screen as a PipeWire stream (on a PipeWire and WirePlumber of
    the desktop's own), of which gst-launch-1.0 takes a frame at a time.
    Its monitor has a mode of width x height pixels, at the whole scale
    given: the desktop's scaling factor, in a settings file of its own."""

    socket = "vorlant-mutter"
    DESTINATION = "org.gnome.Mutter.RemoteDesktop"
    SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
    SHOWN = r"Showing window (W\d+)(?: \((.*)\))?, (?:shaded: \d+ )?iconic: 0"
    CASTING = ("pipewire", "wireplumber", "gst-launch-1.0")

    def __init__(self, xwayland=False, scale=1, width=1024, height=768):
        require("mutter", *(["Xwayland"] if xwayland else []))
        self.scale, self.width, self.height = scale, width, height
        self.runtime_dir = private_runtime_dir()
        settings = os.path.join(self.runtime_dir, "config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as text:
            text.write(f"[org/gnome/desktop/interface]\nscaling-factor=uint32 {scale}\n")
        x11 = ["--", self._telling_xwayland_display()] if xwayland else ["--no-x11"]
        # Its debug log says which windows it shows and focuses.
        self.start_on_session_bus(
            "mutter",
            ["mutter", "--wayland", "--headless", "--virtual-monitor", f"{width}x{height}",
             "--wayland-display", self.socket, *x11],
            {"GSETTINGS_BACKEND": "keyfile",
             "XDG_CONFIG_HOME": os.path.join(self.runtime_dir, "config"),
             "MUTTER_DEBUG": "focus,window-state"},
            self._remote_desktop, "mutter's RemoteDesktop")
        self.helpers = []
        try:
            if xwayland:
                self._wait_for_xwayland_display()
            self.cast_missing = self._screen_cast()
        except BaseException:
            self.stop()
            raise

    def _helper_env(self):
        return dict(base_environment(), XDG_RUNTIME_DIR=self.runtime_dir, HOME=self.runtime_dir,
                    DBUS_SESSION_BUS_ADDRESS=self.bus.address)

    def _screen_cast(self):
        """Starts PipeWire, its session manager (which links a stream to its
        reader) and a cast of the screen; None, or why there is none."""
        absent = [command for command in self.CASTING if not shutil.which(command)]
        if absent:
            return Missing(f"mutter shows its screen only as a PipeWire stream (ScreenCast), "
                           f"and {', '.join(absent)} is not installed")
        for command in ("pipewire", "wireplumber"):
            with open(os.path.join(self.runtime_dir, f"{command}.log"), "w") as log:
                self.helpers.append(subprocess.Popen([command], env=self._helper_env(),
                                                     stdout=log, stderr=subprocess.STDOUT))
            if command == "pipewire":
                wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir, "pipewire-0")),
                         "pipewire's socket", self.helpers, self.log)
        cast = self.SCREEN_CAST
        self.connection.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "AddMatch", "s",
                             f"type='signal',interface='{cast}.Stream'")
        [session] = self.connection.call(cast, "/org/gnome/Mutter/ScreenCast", cast,
                                         "CreateSession", "a{sv}", {})
        # "": the primary monitor, the virtual one
        [stream] = self.connection.call(cast, session, cast + ".Session", "RecordMonitor",
                                        "sa{sv}", "", {})
        self.connection.call(cast, session, cast + ".Session", "Start")
        [self.node] = self.connection.signal(stream, cast + ".Stream", "PipeWireStreamAdded")
        return None

    def missing(self, offer):
        if offer == "pixels":
            return self.cast_missing
        if offer == "titles" and re.search(r"Showing window W\d+,", self._log_text()):
            return Missing("mutter 43's log names windows W0, W1, ..., not by their titles")
        return None

    def grab(self):
        """A frame of the screen cast, as it is when the reader connects."""
        with tempfile.TemporaryDirectory(prefix="vorlant-shot-") as folder:
            path = os.path.join(folder, "screen.png")
            subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}",
                            "num-buffers=1", "!", "videoconvert", "!", "pngenc", "!", "filesink",
                            f"location={path}"], env=self._helper_env(), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
            with open(path, "rb") as png:
                return xscreen.read_png(png.read())

    def stop(self):
        for helper in getattr(self, "helpers", []):
            end_process(helper)
        super().stop()

    def _remote_desktop(self):
        try:
            [self.session] = self.connection.call(
                self.DESTINATION, "/org/gnome/Mutter/RemoteDesktop", self.DESTINATION,
                "CreateSession")
        except dbus_session.DBusError:
            return False  # not on the bus yet
        self._session_call("Start")
        return True

    def _session_call(self, member, signature="", *arguments):
        self.connection.call(self.DESTINATION, self.session, self.DESTINATION + ".Session",
                             member, signature, *arguments)

    def windows(self, title):
        """The windows mutter shows, newest first, as its log names them:
        "Showing window W0, shaded: 0 iconic: 0" (mutter 43, no title),
        "Showing window W0 (Plot Dati), iconic: 0 placed: 1" (mutter 48)."""
        shown = {}  # by name, in the order shown: the title last logged, or None
        for match in re.finditer(self.SHOWN + r"|[Uu]nmanaging (?:window )?(W\d+)",
                                 self._log_text()):
            if match[1]:
                shown[match[1]] = match[2]
            else:
                shown.pop(match[3], None)
        return [Window(None, key) for key, shown_title in reversed(shown.items())
                if shown_title in (None, title)]

    def focused(self):
        found = re.findall(r"\* Focus --> (\S+)", self._log_text())
        return found[-1] if found else None

    def close(self, window):
        """Alt+F4 once mutter has focused the window: mutter closes it."""
        wait_for(lambda: self.focused() == window.key, f"focus on {window.key}", [self.process],
                 self.log, timeout=10)
        alt, f4 = 0xFFE9, 0xFFC1
        for keysym, pressed in ((alt, True), (f4, True), (f4, False), (alt, False)):
            self._session_call("NotifyKeyboardKeysym", "ub", keysym, pressed)


class KWin(SessionBusCompositor):
    """kwin_wayland with its virtual backend on a D-Bus session of its own;
    scripts loaded over D-Bus list and close its windows, and print what
    they find into its log. Debian's binary carries a file capability that
    a container refuses; a plain copy of it runs. With Xwayland if asked,
    on a display of kwin's choice. Its output has a mode of width x height
    pixels at the scale given: kwin is told the size in units, and reads
    and lists in the output's own pixels."""

    socket = "vorlant-kwin"
    SERVICE = "org.kde.KWin"
    SCREENSHOTS = "/org/kde/KWin/ScreenShot2"

    def __init__(self, xwayland=False, scale=1, width=1024, height=768):
        require("kwin_wayland", *(["Xwayland"] if xwayland else []))
        self.scale, self.width, self.height = scale, width, height
        self.runtime_dir = private_runtime_dir()
        binary = os.path.join(self.runtime_dir, "kwin_wayland")
        copy_to_run(shutil.which("kwin_wayland"), binary)
        self.scripts = 0
        extra = ["--xwayland", self._telling_xwayland_display()] if xwayland else []
        self.start_on_session_bus(
            "kwin",
            [binary, "--virtual", "--socket", self.socket, "--width", str(round(width / scale)),
             "--height", str(round(height / scale)), "--scale", str(scale), "--no-lockscreen",
             *extra],
            # ScreenShot2 serves only programs a desktop file names, unless told
            {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"},
            self._ready, "kwin's scripting and compositing on D-Bus")
        try:
            told = self._output_scale()
            if told is not None and told != scale:
                raise DesktopUnavailable(f"kwin's virtual output is at scale {told:g}, not at "
                                         f"the {scale:g} that --scale asked for")
            if xwayland:
                self._wait_for_xwayland_display()
            self.screenshots_missing = self._screenshots()
            if not self.screenshots_missing:
                wait_for(lambda: self._offers(self.SCREENSHOTS, "org.kde.KWin.ScreenShot2"),
                         "kwin's ScreenShot2", [self.process], self.log)
        except BaseException:
            self.stop()
            raise

    def _offers(self, path, interface):
        """Whether kwin has that object (Qt answers Ping at any path)."""
        try:
            [text] = self.connection.call(self.SERVICE, path,
                                          "org.freedesktop.DBus.Introspectable", "Introspect")
        except dbus_session.DBusError:
            return False
        return f'<interface name="{interface}">' in text

    def _compositing(self):
        """Once it composites, what with: gl2, qpainter."""
        [active, kind] = [self.connection.call(self.SERVICE, "/Compositor",
                                               "org.freedesktop.DBus.Properties", "Get", "ss",
                                               "org.kde.kwin.Compositing", name)[0]
                          for name in ("active", "compositingType")]
        return kind if active else None

    def _ready(self):
        return (self._offers("/Scripting", "org.kde.kwin.Scripting") and
                self._offers("/Effects", "org.kde.kwin.Effects") and
                self._offers("/Compositor", "org.kde.kwin.Compositing") and
                self._compositing() is not None)

    def _run_script(self, body):
        """Runs a KWin script once; the lines it printed."""
        self.scripts += 1
        name = f"vorlant-{self.scripts}"
        path = os.path.join(self.runtime_dir, name + ".js")
        with open(path, "w") as script:
            script.write(f'{body}\nprint("{name} done");\n')
        interface = "org.kde.kwin.Scripting"
        self.connection.call(self.SERVICE, "/Scripting", interface, "loadScript", "ss", path, name)
        self.connection.call(self.SERVICE, "/Scripting", interface, "start")
        wait_for(lambda: f"js: {name} done" in self._log_text(), f"kwin script {name}",
                 [self.process], self.log, timeout=10)
        self.connection.call(self.SERVICE, "/Scripting", interface, "unloadScript", "s", name)
        text = self._log_text()
        start = text.rfind(f"js: {name} begin")
        return [line[len("js: "):] for line in text[start:].splitlines()
                if line.startswith(f"js: {name} ")]

    def _output_scale(self):
        """The first output's scale as kwin's scripts tell it (kwin 6), or
        None where they do not (kwin 5.27, which follows --scale)."""
        name = f"vorlant-{self.scripts + 1}"
        lines = self._run_script(f'print("{name} begin");\n'
                                 f'if (workspace.screens) print("{name} scale " + '
                                 "workspace.screens[0].devicePixelRatio);")
        told = [line.split(" ")[2] for line in lines if line.startswith(f"{name} scale ")]
        return float(told[0]) if told else None

    def _screenshots(self):
        """None where kwin serves ScreenShot2, else why it does not: its
        screenshot effect works only on OpenGL, and kwin 6's virtual backend
        composites with OpenGL only on a DRM render node (kwin 5.27's through
        EGL without one)."""
        effects = ("/Effects", "org.kde.kwin.Effects")
        if self.connection.call(self.SERVICE, *effects, "isEffectSupported", "s", "screenshot")[0]:
            return None
        compositing = self._compositing()
        nodes = os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []
        return Missing(f"kwin composites with {compositing} here (DRM render nodes: "
                       f"{', '.join(nodes) or 'none'}), and its screenshot effect, which serves "
                       "ScreenShot2, works only on OpenGL: isEffectSupported(\"screenshot\") "
                       "answers false")

    def missing(self, offer):
        return self.screenshots_missing if offer == "pixels" else None

    def decorations(self, row):
        """kwin draws title bars with a decoration theme (breeze's plugin, in
        org.kde.kdecoration2, or 3 from kwin 6.3); without one installed it
        answers xdg-decoration client-side."""
        return row.decorations if self._themes() else CLIENT_SIDE

    @staticmethod
    def _themes():
        return glob.glob("/usr/lib/*/qt*/plugins/org.kde.kdecoration*/*.so")

    def grab(self):
        """The screen as kwin's ScreenShot2 hands it over, in the output's
        own pixels: the raw rows of a QImage, written into a pipe while the
        call answers with their layout."""
        reader, writer = os.pipe()
        data = []
        drain = threading.Thread(target=lambda: data.append(read_to_end(reader)))
        drain.start()
        try:
            [results] = self.connection.call(self.SERVICE, self.SCREENSHOTS,
                                             "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
                                             "a{sv}h", {"native-resolution": True}, writer)
        finally:
            os.close(writer)
            drain.join()
            os.close(reader)
        width, height, stride = results["width"], results["height"], results["stride"]
        # QImage's RGB32, ARGB32 and ARGB32_Premultiplied: 0xAARRGGBB words
        if results.get("format") not in (4, 5, 6):
            raise AssertionError(f"kwin's screenshot in QImage format {results.get('format')}")
        rows = b"".join(data[0][y * stride:y * stride + width * 4] for y in range(height))
        return xscreen.Picture(width, height, rows)

    def _pixel(self, units):
        """Units on the output's pixels, halves rounded up, as kwin rounds."""
        return math.floor(units * self.scale + 0.5)

    def windows(self, title):
        """Normal windows with that title, newest first, with their drawing
        areas inside kwin's frame (clientGeometry; kwin 5.27's scripts have
        only the surface's bufferGeometry, as a window with no frame of
        kwin's, whose clientGeometry holds the title bar it draws itself,
        as libdecor's frame does where kwin has no theme: its title bar is
        a surface of its own above the window's),
        in the output's pixels: kwin puts the frame and the drawing area
        within it each on the nearest pixel, so at a fractional scale the
        area may lie a pixel off its place in units times the scale; kwin
        adds " <2>" and so on to the titles of the second and later of a
        name."""
        lines = self._run_script(
            f'print("vorlant-{self.scripts + 1} begin");\n'
            "var clients = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
            "for (var i = 0; i < clients.length; i++) {\n"
            "    var c = clients[i];\n"
            f"    var area = ({'c.noBorder' if self._themes() else 'true'} ? c.bufferGeometry"
            " : c.clientGeometry) || c.bufferGeometry;\n"
            "    var frame = c.frameGeometry;\n"
            "    if (c.normalWindow)\n"
            f'        print("vorlant-{self.scripts + 1} window " + c.internalId + " " + frame.x + '
            '" " + frame.y + " " + area.x + " " + area.y + " " + area.width + " " + area.height +'
            ' " " + c.caption);\n'
            "}")
        found = []
        for line in lines:
            _, kind, *rest = line.split(" ", 2)
            if kind != "window":
                continue
            key, *units, caption = rest[0].split(" ", 7)
            if re.sub(r" <\d+>$", "", caption) == title:
                frame_x, frame_y, x, y, width, height = map(float, units)
                found.append(Window((self._pixel(frame_x) + self._pixel(x - frame_x),
                                     self._pixel(frame_y) + self._pixel(y - frame_y),
                                     self._pixel(width), self._pixel(height)), key))
        return found[::-1]  # kwin lists them in the order they came

    def close(self, window):
        """What the title bar's close button does: kwin asks the program to
        close the window."""
        self._run_script(
            "var clients = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
            "for (var i = 0; i < clients.length; i++)\n"
            f'    if (clients[i].internalId == "{window.key}") clients[i].closeWindow();')


class BothOffered(Weston):
    """weston inside an Xvfb, both named, as a Wayland session with Xwayland
    names both: the programs draw on weston, and a window of theirs on the
    X screen would show outside weston's screen, without its title bar."""

    def __init__(self):
        super().__init__("x11")

    def env(self):
        return dict(super().env(), DISPLAY=self.x_desktop.server.name)


class WestonXwayland(Weston):
    """weston inside an Xvfb with its Xwayland module, both named, as in a
    Wayland session: the programs draw on weston, in its output's own
    pixels; through Xwayland, a scaled output would show them enlarged."""

    def __init__(self, scale=1):
        super().__init__("x11", scale=scale, xwayland=True)

    def env(self):
        return dict(super().env(), DISPLAY=self.xwayland_display)


class NoCompositor(XDesktop):
    """An X screen with openbox, and WAYLAND_DISPLAY naming a socket in an
    empty runtime folder, as a variable left behind by a compositor that
    has ended: the programs draw on X11, and say nothing of it."""

    def __init__(self):
        self.runtime_dir = private_runtime_dir()
        try:
            super().__init__(window_manager="openbox")
        except BaseException:
            self._remove_runtime_dir()
            raise

    def env(self):
        return dict(super().env(), WAYLAND_DISPLAY="wayland-gone",
                    XDG_RUNTIME_DIR=self.runtime_dir)

    def stop(self):
        super().stop()
        self._remove_runtime_dir()


def find_drawing_area(picture, width):
    """(x, y) of the top-left corner of a drawing area of that width: its
    top row is a white run of exactly that length (the plot leaves a white
    margin, and the frame round it is not white)."""
    for y in range(picture.height):
        run = 0
        for x in range(picture.width + 1):
            if x < picture.width and picture.at(x, y) == WHITE:
                run += 1
                continue
            if run == width:
                return x - width, y
            run = 0
    return None


def whole_width_area(picture):
    """The drawing area that spans the screen's width: it begins at the
    first row that is white from edge to edge, and its left column (the
    plot's margin) is white as far down as it reaches."""
    for y in range(picture.height):
        if all(picture.at(x, y) == WHITE for x in range(picture.width)):
            return 0, y, picture.width, white_below(picture, 0, y)
    return None


def white_below(picture, x, y):
    """How many pixels down from (x, y) are white."""
    length = 0
    while y + length < picture.height and picture.at(x, y + length) == WHITE:
        length += 1
    return length


def close_button(picture, area_x, area_y, width):
    """The centre of the light glyph at the right end of the title bar."""
    light = [(x, y) for y in range(max(area_y - 30, 0), area_y)
             for x in range(area_x + width - 40, area_x + width)
             if sum(picture.at(x, y)) > 3 * 128]
    if not light:
        return None
    xs, ys = [x for x, _ in light], [y for _, y in light]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


class Viewer:
    """Looking at a row's desktop as the row allows: how large a window is
    asked for, how large its plot is laid out, and the window as shown."""

    SHOWN_WITHIN = 10.0  # seconds: a window, and its whole picture, shows by then

    def __init__(self, row, desktop):
        self.row, self.desktop = row, desktop

    def offer(self, name):
        """The row's offer of that name (a Row field), or why this desktop
        lacks it."""
        return self.desktop.missing(name) or getattr(self.row, name)

    def ppcm(self):
        """As the programs measure the screen: its width in its own pixels
        over 29 cm, whatever its scale."""
        return self.desktop.width // 29

    def asked(self, width_cm, height_cm):
        """The drawing area asked for, in pixels."""
        return pixels(width_cm, self.ppcm()), pixels(height_cm, self.ppcm())

    def layout_cm(self, window, width_cm, height_cm):
        """The plot's size in centimetres: the system's size where it sizes
        the window, else the size asked."""
        if self.row.placement in (TILE, WHOLE_OUTPUT, TITLE_BAR_OFF_SCREEN):
            return area_cm(window.area[2], self.ppcm()), area_cm(window.area[3], self.ppcm())
        return width_cm, height_cm

    def shown(self, asked, count, model_of):
        """(window, picture, model): the newest of the program's count
        windows once the desktop shows it, with its drawing area where the
        desktop tells or shows it; where the screen can be read, also its
        picture once that matches the model of the plot laid out in it, or
        as it is when the time is up (a window just mapped, uncovered or
        tiled anew may not be painted yet). SkipTest where the desktop
        neither lists nor shows windows."""
        row = self.row
        pixels = self.offer("pixels")
        if isinstance(row.windows, Missing) and isinstance(pixels, Missing):
            raise unittest.SkipTest(f"{row.windows.reason}; {pixels.reason}")
        readable = not isinstance(pixels, Missing)
        deadline = time.monotonic() + self.SHOWN_WITHIN
        self.seen = None
        while True:
            window, picture = self.look(asked, count)
            late = time.monotonic() > deadline
            if window and not readable:
                return window, None, None
            if window:
                model = model_of(window)
                x, y, width, height = window.area
                shown = (picture or self.desktop.grab()).crop(width, height, x, y)
                if late or not model.mismatches(shown):
                    return window, shown, model
            elif late:
                raise AssertionError(f"no window {asked[0]} x {asked[1]} (the newest of {count}) "
                                     f"shown on {row.name}; listed last: {self.seen}")
            time.sleep(0.1)

    def look(self, asked, count):
        """The window as the desktop shows it now, or None; and the screen's
        picture if it was read to find it (where the desktop lists no
        windows, or lists them without their places)."""
        window = None
        if not isinstance(self.row.windows, Missing):
            listed = self.desktop.windows(TITLE)
            self.seen = [w.area for w in listed]
            window = listed[0] if len(listed) == count else None
            if not window or window.area or isinstance(self.offer("pixels"), Missing):
                return window, None
        picture = self.desktop.grab()
        if self.row.placement in (WHOLE_OUTPUT, TITLE_BAR_OFF_SCREEN):
            area = whole_width_area(picture)
        else:
            corner = find_drawing_area(picture, asked[0])
            area = corner + asked if corner else None
        if not area:
            return None, picture
        return (dataclasses.replace(window, area=area) if window else Window(area)), picture


NO_WINDOW_LIST = "{} tells a client no other client's windows or titles"
# What mutter and kwin offer the tests, with Xwayland or without.
MUTTER_OFFERS = dict(
    pixels="mutter's ScreenCast D-Bus interface: a PipeWire stream, a frame of which "
    "gst-launch-1.0's pipewiresrc takes",
    windows="mutter's debug log (MUTTER_DEBUG=focus,window-state)",
    close="Alt+F4, pressed through mutter's RemoteDesktop D-Bus interface",
    lose="mutter is killed", decorations=CLIENT_SIDE,
    titles="mutter 48's log names the windows it shows with their titles")
KWIN_OFFERS = dict(
    pixels="kwin's ScreenShot2 D-Bus interface (CaptureWorkspace), through a pipe",
    windows="a KWin script loaded over D-Bus (workspace.windowList(), clientList() in 5.27)",
    close="the window's closeWindow(), what kwin's title bar button does, from a KWin script",
    lose="kwin is killed", decorations=SERVER_SIDE)
# What labwc and wayfire offer a taskbar, and the tests.
STACKING_WINDOWS = ("wlr-foreign-toplevel-management (the titles; the places from the screen's "
                    "pixels)")
STACKING_CLOSE = "wlr-foreign-toplevel-management's close, as a taskbar's close does"

DESKTOPS = [
    Row("openbox", "Xvfb 1024x768x24 with openbox",
        lambda: XDesktop(window_manager="openbox"), X11, FRAME_AT_3CM,
        pixels="the X server (GetImage)", windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as the window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR),
    Row("i3", "Xvfb 1024x768x24 with i3 on a configuration without a bar", I3, X11, TILE,
        pixels="the X server (GetImage)", windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as the window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR),
    Row("xvfb", "Xvfb 1024x768x24, no window manager", lambda: XDesktop(), X11, AREA_AT_3CM,
        pixels="the X server (GetImage)", windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as a window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR, lost_runs=10),
    Row("xvfb-16", "Xvfb 1024x768x16, no window manager", lambda: XDesktop(16), X11, AREA_AT_3CM,
        pixels="the X server (GetImage)", windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as a window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR),
    Row("xvfb-30", "Xvfb 1024x768x30, no window manager", lambda: XDesktop(30), X11, AREA_AT_3CM,
        pixels="the X server (GetImage)", windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as a window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR),
    Row("xvfb-1920", "Xvfb 1920x1080x24, no window manager", lambda: XDesktop(24, 1920, 1080),
        X11, AREA_AT_3CM, pixels="the X server (GetImage)",
        windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as a window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR),
    Row("xvfb-8", "Xvfb 1024x768x8 (pseudo-colour), no window manager", lambda: XDesktop(8),
        X11, AREA_AT_3CM, pixels="the X server (GetImage)",
        windows="the X server's window tree", close="WM_DELETE_WINDOW",
        lose="the X server ends", decorations=NO_LIBDECOR, refusal="PseudoColor a 8 bit"),
    Row("xvfb-directcolor", "Xvfb 1024x768x24 -cc 5 (direct colour), no window manager",
        lambda: XDesktop(24, visual_class=5), X11, AREA_AT_3CM,
        pixels="the X server (GetImage)", windows="the X server's window tree",
        close="WM_DELETE_WINDOW", lose="the X server ends", decorations=NO_LIBDECOR,
        refusal="DirectColor a 24 bit"),
    Row("weston-x11", "weston --backend=x11-backend.so inside an Xvfb 1024x768x24",
        lambda: Weston("x11"), WAYLAND, ASKED_SIZE, pixels="the Xvfb weston shows its screen in",
        windows=Missing(NO_WINDOW_LIST.format("weston")),
        close="the title bar's close button, clicked with the Xvfb's pointer",
        lose="weston is killed", decorations=CLIENT_SIDE),
    Row("weston-x11-scaled", "weston --backend=x11-backend.so --scale=2 inside an Xvfb 1024x768",
        lambda: Weston("x11", scale=2), WAYLAND, ASKED_SIZE,
        pixels="the Xvfb weston shows its screen in",
        windows=Missing(NO_WINDOW_LIST.format("weston")),
        close="the title bar's close button, clicked with the Xvfb's pointer",
        lose="weston is killed", decorations=CLIENT_SIDE, scale=2),
    Row("weston-headless", "weston --backend=headless-backend.so --debug, 1024x768",
        lambda: Weston("headless"), WAYLAND, ASKED_SIZE,
        pixels="weston-screenshooter, which weston --debug allows",
        windows=Missing(NO_WINDOW_LIST.format("weston")),
        close=Missing("weston's headless backend has no seat: no pointer presses the close "
                      "button, and weston has no command that closes a window"),
        lose="weston is killed", decorations=CLIENT_SIDE),
    Row("sway", "sway on headless wlroots, 1024x768, as an unprivileged user",
        lambda: Wlroots("sway"), WAYLAND, TILE, pixels="grim",
        windows="swaymsg -t get_tree", close="swaymsg '[con_id=N] kill'",
        lose="sway is killed", decorations=SERVER_SIDE),
    Row("labwc", "labwc on headless wlroots (its output 1280x720), as an unprivileged user",
        lambda: Stacking("labwc"),
        WAYLAND, ASKED_SIZE, pixels="grim", windows=STACKING_WINDOWS, close=STACKING_CLOSE,
        lose="labwc is killed", decorations=SERVER_SIDE),
    Row("wayfire", "wayfire on headless wlroots, 1024x768, as an unprivileged user",
        lambda: Stacking("wayfire"), WAYLAND, ASKED_SIZE, pixels="grim",
        windows=STACKING_WINDOWS, close=STACKING_CLOSE, lose="wayfire is killed",
        decorations=SERVER_SIDE),
    Row("cage", "cage -- sleep infinity on wlroots' X11 backend inside an Xvfb 1024x768x24 -ac, "
        "as an unprivileged user", lambda: Wlroots("cage"), WAYLAND, TITLE_BAR_OFF_SCREEN,
        pixels="the Xvfb cage shows its screen in",
        windows=Missing(NO_WINDOW_LIST.format("cage")),
        close=Missing("cage is a kiosk: it has no action that closes a window, and the window's "
                      "title bar, with its close button, lies above the screen"),
        lose="cage is killed", decorations=CLIENT_SIDE),
    Row("mutter", "mutter --wayland --headless --virtual-monitor 1024x768 --no-x11 on a D-Bus "
        "session bus of its own (dbus-daemon)", Mutter, WAYLAND,
        ASKED_SIZE, **MUTTER_OFFERS),
    Row("mutter-xwayland", "mutter --wayland --headless --virtual-monitor 1024x768 with "
        "Xwayland on a D-Bus session bus of its own (dbus-daemon), both named",
        lambda: Mutter(xwayland=True), BOTH, ASKED_SIZE, **MUTTER_OFFERS),
    Row("mutter-xwayland-2", "mutter --wayland --headless --virtual-monitor 1920x1080 at a "
        "scaling factor of 2 with Xwayland on a D-Bus session bus of its own (dbus-daemon), both "
        "named", lambda: Mutter(True, 2, 1920, 1080), BOTH, ASKED_SIZE, scale=2, **MUTTER_OFFERS),
    Row("kwin", "kwin_wayland --virtual 1024x768 (a plain copy of the binary) on a D-Bus session "
        "bus of its own", KWin, WAYLAND, ASKED_SIZE, **KWIN_OFFERS),
    Row("both", "weston --backend=x11-backend.so inside an Xvfb 1024x768x24, both named",
        BothOffered, BOTH, ASKED_SIZE, pixels="the Xvfb weston shows its screen in",
        windows=Missing(NO_WINDOW_LIST.format("weston")),
        close="the title bar's close button, clicked with the Xvfb's pointer",
        lose="weston is killed", decorations=CLIENT_SIDE),
    Row("weston-xwayland", "weston --backend=x11-backend.so --xwayland inside an Xvfb "
        "1024x768x24, both named", WestonXwayland, BOTH, ASKED_SIZE,
        pixels="the Xvfb weston shows its screen in",
        windows=Missing(NO_WINDOW_LIST.format("weston")),
        close="the title bar's close button, clicked with the Xvfb's pointer",
        lose="weston is killed", decorations=CLIENT_SIDE),
    Row("weston-xwayland-scaled", "weston --backend=x11-backend.so --scale=2 --xwayland inside "
        "an Xvfb 1024x768, both named", lambda: WestonXwayland(scale=2), BOTH, ASKED_SIZE,
        pixels="the Xvfb weston shows its screen in",
        windows=Missing(NO_WINDOW_LIST.format("weston")),
        close="the title bar's close button, clicked with the Xvfb's pointer",
        lose="weston is killed", decorations=CLIENT_SIDE, scale=2),
    Row("kwin-xwayland", "kwin_wayland --virtual 1024x768 --xwayland (a plain copy of the "
        "binary) on a D-Bus session bus of its own, both named", lambda: KWin(xwayland=True),
        BOTH, ASKED_SIZE, **KWIN_OFFERS),
    *(Row(f"kwin-xwayland-{scale:g}", f"kwin_wayland --virtual --scale {scale:g} --xwayland, its "
          "output 1920x1080 pixels (a plain copy of the binary) on a D-Bus session bus of its "
          "own, both named", lambda scale=scale: KWin(True, scale, 1920, 1080), BOTH, ASKED_SIZE,
          scale=scale, **KWIN_OFFERS) for scale in (1.25, 1.5, 2)),
    Row("no-compositor", "Xvfb 1024x768x24 with openbox, WAYLAND_DISPLAY naming no compositor",
        NoCompositor, NO_COMPOSITOR, FRAME_AT_3CM, pixels="the X server (GetImage)",
        windows="the X server's window tree",
        close="WM_DELETE_WINDOW, as the window manager sends it", lose="the X server ends",
        decorations=NO_LIBDECOR),
]

ROWS = {row.name: row for row in DESKTOPS}
