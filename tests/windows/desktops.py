"""Desktops of the tests' own, beside the shared test screen: an X server
of any size and depth with no window manager, and a Wayland compositor
(weston) shown in one."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time


class PrivateXServer:
    """An Xvfb of its own, of the given size and depth (and default visual
    class, an X protocol number, if given), with no window manager; stop()
    ends it as a shutdown does, kill() as a crash does."""

    def __init__(self, depth=24, width=1024, height=768, visual_class=None):
        reader, writer = os.pipe()
        visual = [] if visual_class is None else ["-cc", str(visual_class)]
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", f"{width}x{height}x{depth}",
             *visual, "-nolisten", "tcp"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([reader], [], [], left)[0]:
                break
            chunk = os.read(reader, 16)
            if not chunk:
                break
            number += chunk
        os.close(reader)
        if not number.endswith(b"\n"):
            self.kill()
            raise AssertionError("Xvfb did not start")
        self.number = int(number)
        self.name = f":{self.number}"

    def env(self, **extra):
        """The environment of a program on this screen."""
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        return dict(env, DISPLAY=self.name, **extra)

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



class PrivateWayland:
    """weston on a private X server, which shows weston's output as one
    window filling that screen: programs talk Wayland to weston, the test
    looks at and clicks into the X screen."""

    def __init__(self, width=1024, height=768, scale=1):
        """A screen of width x height pixels; scaled, weston's output is
        width / scale x height / scale in its clients' units."""
        self.x_server = PrivateXServer(24, width, height)
        self.runtime_dir = tempfile.mkdtemp(prefix="vorlant-wayland-")
        os.chmod(self.runtime_dir, 0o700)
        self.socket = "vorlant-test"
        env = dict(self.x_server.env(), XDG_RUNTIME_DIR=self.runtime_dir)
        self.log = open(os.path.join(self.runtime_dir, "weston.log"), "w+")
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={self.socket}",
             f"--width={width // scale}", f"--height={height // scale}", f"--scale={scale}",
             "--idle-time=0", "--use-pixman"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.runtime_dir, self.socket)):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.log.seek(0)
                output = self.log.read()
                self.stop()
                raise AssertionError(f"weston did not start:\n{output}")
            time.sleep(0.05)
        self.x_display = self.x_server.name

    def env(self):
        """The environment of a program on this desktop: Wayland only."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return dict(env, WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime_dir)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        self.x_server.stop()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
