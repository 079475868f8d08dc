"""Running the real programs as a user does from a console, and the numbers
they must list, worked out here independently in IEEE arithmetic."""

import math
import os
import re
import selectors
import shlex
import signal
import struct
import subprocess
import sys
import time
import unittest

BIN = os.environ.get("VORLANT_BIN", os.path.join(os.path.dirname(__file__), "../../build/bin"))
# What the programs run through, such as qemu-user for another processor's
# build (scripts/cross-test.sh): a command line, empty by default.
LAUNCHER = tuple(shlex.split(os.environ.get("VORLANT_LAUNCHER", "")))


def _program_names():
    """The programs' names, as the build reads them from apps/programs."""
    path = os.path.join(os.path.dirname(__file__), "../../apps/programs")
    with open(path, encoding="utf-8") as names:
        return tuple(line for line in names.read().splitlines() if re.fullmatch("[a-z]+", line))


PROGRAM_NAMES = _program_names()

CLOSING_LINE = " CTRL-C per teminare il programma!!!\n"
SKIP = 77  # CTest's skip code


def require_screen():
    if not os.environ.get("DISPLAY"):
        print("no X screen (DISPLAY unset): skipped; scripts/test provides one")
        sys.exit(SKIP)


def f32(value):
    """The nearest single-precision value."""
    try:
        return struct.unpack("f", struct.pack("f", value))[0]
    except OverflowError:
        return float("inf") if value > 0 else float("-inf")


def g(value):
    """The console stream's default format (%g, 6 digits)."""
    return "%g" % value


def step(lam, x):
    d = 1.0 - x
    p = lam * d
    return p * x


def series_listing(lam):
    """The lines and the 101 stored points of the orbit for lambda."""
    lam = f32(lam)
    x = f32(0.1)
    points = [(0.0, f32(x))]
    lines = []
    for i in range(100):
        x = step(lam, x)
        points.append((float(i + 1), f32(x)))
        lines.append(f"[{i}] {g(points[i][0])} {g(points[i][1])}\n")
    return lines, points


def visit_histogram(points):
    """(bin, visits) for the orbit's values from index 30 on, in [0, 1)."""
    counts = [0] * 100
    for _, y in points[30:]:
        if math.isfinite(y) and 0 <= math.trunc(y * 100) < 100:
            counts[math.trunc(y * 100)] += 1
    return [(float(k), float(c)) for k, c in enumerate(counts)]


def bifurcation_listing():
    """The sweep's lines and its stored points."""
    lines, points = [], []
    lam = 1.0
    while lam < 4.0:
        step_lambda = f32(lam)
        x = 0.1
        for _ in range(1000):
            x = step(step_lambda, x)
        for j in range(32):
            x = step(step_lambda, x)
            points.append((f32(lam), f32(x)))
            lines.append(f"[{j}] {g(lam)} {g(x)}\n")
        lam += 0.01
    return lines, points


def scale_lines(xlow, xhigh, ylow, yhigh):
    return ["Determinazione dei fattori di scala per il Plot \n",
            f"asse X da {g(xlow)} a {g(xhigh)}\n",
            f"asse Y da {g(ylow)} a {g(yhigh)}\n"]


LOST_LINES = {
    "X11": "impossibile continuare: la connessione con lo schermo X11 si e' interrotta\n",
    "Wayland": "impossibile continuare: la connessione con il desktop Wayland si e' interrotta\n",
}

HEADLINE = "calcolo della vorlant\nvalore del parametro lambda "


def series_expected(lam):
    """vorlant-series' whole output for lambda, and its points."""
    lines, points = series_listing(lam)
    return HEADLINE + "".join(lines) + "".join(scale_lines(0, 100, 0, 1.5)) + CLOSING_LINE, points


def ranges(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return scan_range(xs), scan_range(ys)


def scan_range(values):
    """Smallest and largest by strict comparison from the first value, as
    the plot scans (so a NaN never takes part)."""
    low = high = values[0]
    for v in values[1:]:
        if v < low:
            low = v
        if v > high:
            high = v
    return low, high


def bifurcation_expected():
    """vorlant-bifurcation's whole output, and its points."""
    lines, points = bifurcation_listing()
    xrange, yrange = ranges(points)
    return "".join(lines) + "".join(scale_lines(*xrange, *yrange)) + CLOSING_LINE, points


def histogram_expected(lam):
    """vorlant-histogram's whole output, its series and its histogram."""
    lines, points = series_listing(lam)
    histogram = visit_histogram(points)
    (sx, sy), (hx, hy) = ranges(points), ranges(histogram)
    output = (HEADLINE + "".join(lines) + "".join(scale_lines(*sx, *sy)) +
              "".join(scale_lines(*hx, *hy)) + CLOSING_LINE)
    return output, points, histogram


def context_switches(pid):
    """The process's wakeups so far: voluntary and involuntary context
    switches summed over its threads."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        # A thread that just ended: gone from the folder, or still there
        # while it is being reaped, when reading its status fails with ESRCH.
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def thread_count(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("Threads:"))


def memory_kb(pid, field):
    """A figure of /proc/PID/status in kB: VmRSS, VmHWM (the peak)."""
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field + ":"))


def wait_until_quiet(pid, quiet=0.5, timeout=5.0):
    """Waits until the process has not woken for `quiet` seconds (it waits
    for events by then), or has ended, or the timeout has passed; whether it
    went quiet or ended."""
    deadline = time.monotonic() + timeout
    try:
        last, since = context_switches(pid), time.monotonic()
    except FileNotFoundError:
        return True
    while time.monotonic() < deadline:
        time.sleep(0.05)
        try:
            now = context_switches(pid)
        except FileNotFoundError:
            return True
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return True
    return False


def loaded_libdecor_plugins(pid):
    """The names of the libdecor plugins the process has loaded."""
    with open(f"/proc/{pid}/maps") as maps:
        return set(re.findall(r"/plugins-1/libdecor-(\w+)\.so", maps.read()))


class Program:
    """One run of a program, its standard input a pipe the test types into."""

    def __init__(self, name, env=None, bin_dir=BIN, launcher=None, crlf=False, **popen):
        def default_interrupt():  # as in a terminal, whatever started the tests
            signal.signal(signal.SIGINT, signal.SIG_DFL)

        self.process = subprocess.Popen(
            [*(LAUNCHER if launcher is None else launcher), os.path.join(bin_dir, "vorlant-" + name)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=env, preexec_fn=default_interrupt, **popen)
        self.crlf = crlf  # lines end in CR LF, as a Windows console program's do
        self.output = b""
        self._selector = selectors.DefaultSelector()
        self._selector.register(self.process.stdout, selectors.EVENT_READ)

    def type(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    def end_input(self):
        self.process.stdin.close()

    def read_until(self, text, timeout=20.0):
        """Waits until the output so far contains text; returns the output."""
        deadline = time.monotonic() + timeout
        wanted = text.encode()
        while wanted not in self._lines():
            left = deadline - time.monotonic()
            if left <= 0 or not self._selector.select(left):
                raise AssertionError(f"no {text!r} in time; output so far:\n{self.text()[-2000:]}")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                code = self.process.wait(timeout=10)
                errors = self.process.stderr.read().decode("utf-8", "replace")
                raise AssertionError(f"output ended before {text!r} (exit code {code}, "
                                     f"errors {errors!r}):\n{self.text()[-2000:]}")
            self.output += chunk
        return self.text()

    def _lines(self):
        return self.output.replace(b"\r\n", b"\n") if self.crlf else self.output

    def text(self):
        return self._lines().decode("utf-8", "replace")

    def finish(self, timeout=10.0):
        """Waits for the exit; returns (exit code, whole output, error text)."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        self._selector.register(self.process.stderr, selectors.EVENT_READ)
        errors = b""
        open_pipes = 2
        deadline = time.monotonic() + timeout
        while open_pipes:
            left = deadline - time.monotonic()
            ready = self._selector.select(left) if left > 0 else []
            if not ready:
                raise AssertionError(f"still running after {timeout} s:\n{self.text()[-2000:]}")
            for key, _ in ready:
                chunk = os.read(key.fileobj.fileno(), 65536)
                if not chunk:
                    self._selector.unregister(key.fileobj)
                    open_pipes -= 1
                elif key.fileobj is self.process.stdout:
                    self.output += chunk
                else:
                    errors += chunk
        code = self.process.wait(timeout=max(deadline - time.monotonic(), 1))
        if self.crlf:
            errors = errors.replace(b"\r\n", b"\n")
        return code, self.text(), errors.decode("utf-8", "replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout, self.process.stderr):
            pipe.close()


class ProgramTest(unittest.TestCase):
    def start(self, name, env=None, bin_dir=BIN, launcher=None, **options):
        program = Program(name, env, bin_dir, launcher, **options)
        self.addCleanup(program.kill)
        return program


def run_tests():
    """Runs the calling test file's tests, and exits with 1 when one failed,
    or else with CTest's skip code when one was skipped, naming why: CTest
    then shows the file as skipped, never as passed with checks left out."""
    result = unittest.main(module="__main__", verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        for test, reason in result.skipped:
            print(f"skipped: {test.id()}: {reason}")
        sys.exit(SKIP)
    sys.exit(0)


def main():
    """Runs the calling test file; without a screen, reports a skip."""
    require_screen()
    run_tests()
