"""Times one run of the bifurcation job against another, paired: both run
in turn, several rounds, each from its start to its closing line, and the
peak resident memory of each run. A command may carry a launcher before its
program ("wine vorlant-bifurcation.exe", "env -u DISPLAY WAYLAND_DISPLAY=w
vorlant-bifurcation"). Each runs under the meter bench/peak_memory.cpp
builds (build/bench/peak-memory unless --meter names another). Needs a
screen (scripts/bench has one).

A run that ends or stalls before its closing line is reported, with how it
ended and the end of its standard error, and no figure is given; the exit
status is then 2.

usage: compare_bifurcation.py COMMAND BASELINE [ROUNDS [GOAL]]
         [--names NAME NAME] [--memory-goal MB] [--not-a-floor] [--information]
         [--meter PATH]

A ratio below 1 is called noise, since the baseline does a part of the
command's work or the same work, unless --not-a-floor says the baseline is
the same program on another screen."""

import argparse
import os
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLOSING = b" CTRL-C per teminare il programma!!!\n"
CLOSING_WAIT_S = 60  # far beyond any run's time; a stalled run is stopped
END_WAIT_S = 10


class RunFailed(Exception):
    pass


class Stalled(Exception):
    pass


def stalled(*_):
    raise Stalled()


def stop(process, grace=0.0):
    """Ends the process, if it has not ended within `grace` seconds, with
    SIGTERM, then SIGKILL; returns its wait status."""
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.terminate()  # its window is open
        try:
            process.wait(END_WAIT_S)
        except subprocess.TimeoutExpired:
            process.kill()  # the meter's child with it
            process.wait()
    return process.returncode


def how_it_ended(returncode):
    if returncode < 0:
        return f"was ended by signal {-returncode} ({signal.Signals(-returncode).name})"
    return f"exited with code {returncode}"


def run(command, meter):
    with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile() as measured:
        start = time.monotonic()
        try:
            # Not in a session of its own: that would put it in a scheduling
            # group of its own too (autogroup), and slow it down.
            process = subprocess.Popen([meter, measured.name] + command, stdout=subprocess.PIPE,
                                       stderr=errors)
        except OSError as problem:
            raise RunFailed(f"could not be started: {problem}")
        tail = b""  # only the end is looked at: the lines come one write each
        failure = None
        # A plain blocking read, as quick to wake as can be; an alarm ends a
        # stalled run.
        signal.signal(signal.SIGALRM, stalled)
        signal.setitimer(signal.ITIMER_REAL, CLOSING_WAIT_S)
        try:
            # A Windows program ends its lines with CR LF.
            while not tail.replace(b"\r\n", b"\n").endswith(CLOSING):
                chunk = os.read(process.stdout.fileno(), 1 << 16)
                if not chunk:
                    failure = "ended before its closing line"
                    break
                tail = (tail + chunk)[-2 * len(CLOSING):]
        except Stalled:
            failure = f"gave no closing line within {CLOSING_WAIT_S} s and was stopped"
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
        closing = time.monotonic()
        # One that closed its output is let end on its own, to tell how.
        ended = failure == "ended before its closing line"
        status = stop(process, END_WAIT_S if ended else 0.0)
        process.stdout.close()
        if failure:
            if ended:
                failure = f"{how_it_ended(status)} before its closing line"
            errors.seek(0)
            said = errors.read().decode(errors="replace").strip().splitlines()
            if said:
                failure += "; the end of its standard error:\n    " + "\n    ".join(said[-5:])
            raise RunFailed(failure)
        # From the command's fork on: the meter's own start is left out.
        started_ns, peak_kb = (int(v) for v in measured.read().split())
        return closing - started_ns / 1e9, peak_kb / 1024.0


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("usage: ")[1])
    parser.add_argument("command")
    parser.add_argument("baseline")
    parser.add_argument("rounds", nargs="?", type=int, default=10)
    parser.add_argument("goal", nargs="?", type=float, default=1.2)
    parser.add_argument("--names", nargs=2, metavar="NAME")
    parser.add_argument("--memory-goal", type=float, metavar="MB")
    # The same program on another screen: either may be the quicker one.
    parser.add_argument("--not-a-floor", action="store_true")
    # Figures that show where time goes, with no goal of their own.
    parser.add_argument("--information", action="store_true")
    parser.add_argument("--meter", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        "..", "build", "bench", "peak-memory"))
    arguments = parser.parse_args()
    program, baseline = shlex.split(arguments.command), shlex.split(arguments.baseline)
    rounds, goal = arguments.rounds, arguments.goal
    names = arguments.names or [" ".join(os.path.basename(p) for p in c) for c in (program, baseline)]
    commands = [program, baseline]
    times = [[], []]
    memory = [[], []]
    for round_number in range(rounds):
        order = [0, 1] if round_number % 2 == 0 else [1, 0]
        for which in order:
            try:
                elapsed, peak = run(commands[which], arguments.meter)
            except RunFailed as failure:
                print(f"no figure: {names[which]} {failure}")
                sys.exit(2)
            times[which].append(elapsed)
            memory[which].append(peak)
            time.sleep(0.2)
    print(f"{rounds} rounds, the two in turn; time from start to the closing line (the sweep, "
          "its 9632 lines and the picture on screen), peak memory over all runs")
    medians = [statistics.median(t) for t in times]
    for which in (0, 1):
        low, high = min(times[which]), max(times[which])
        print(f"{names[which]:32} median {medians[which] * 1e3:7.1f} ms"
              f"  (range {low * 1e3:.1f} to {high * 1e3:.1f})   peak RSS {max(memory[which]):5.1f} MB")
    ratio = medians[0] / medians[1]
    judged = "information" if arguments.information else f"goal: at most {goal:.2f}"
    print(f"time ratio ({names[0]} / {names[1]}): {ratio:.2f}  ({judged})")
    if ratio < 1 and not arguments.not_a_floor:
        # The baseline does a part of the program's work, or the same work,
        # so the program cannot truly be faster: the difference is noise.
        spread = (max(times[1]) - min(times[1])) / medians[1]
        print(f"  below 1: the difference is smaller than the noise between runs, which vary "
              f"by {spread * 100:.0f}%")
    if arguments.information:
        print(f"peak memory of {names[0]}: {max(memory[0]):.1f} MB (information)")
    elif arguments.memory_goal is not None:
        print(f"peak memory of {names[0]}: {max(memory[0]):.1f} MB "
              f"(goal: under {arguments.memory_goal:g} MB)")


if __name__ == "__main__":
    main()
