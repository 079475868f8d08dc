"""Times one run of the bifurcation job against another, paired: both run
in turn, several rounds, each from its start to its closing line, and the
peak resident memory of each run. A command may carry a launcher before its
program ("wine vorlant-bifurcation.exe"). Needs an X screen (scripts/bench
has one).

usage: compare_bifurcation.py COMMAND BASELINE [ROUNDS [GOAL]]"""

import os
import shlex
import signal
import statistics
import subprocess
import sys
import time

CLOSING = b" CTRL-C per teminare il programma!!!\n"


def run(command):
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE)
    seen = b""
    while not seen.replace(b"\r\n", b"\n").endswith(CLOSING):  # a Windows program's CR LF
        chunk = os.read(process.stdout.fileno(), 1 << 16)
        if not chunk:
            sys.exit(f"{command} ended before its closing line")
        seen += chunk
    elapsed = time.monotonic() - start
    if process.poll() is None:  # its window is open
        process.send_signal(signal.SIGTERM)
    process.stdout.close()
    _, _, usage = os.wait4(process.pid, 0)
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program, baseline = shlex.split(sys.argv[1]), shlex.split(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    goal = float(sys.argv[4]) if len(sys.argv) > 4 else 1.2
    names = {id(program): " ".join(os.path.basename(p) for p in program),
             id(baseline): " ".join(os.path.basename(p) for p in baseline)}
    times = {id(program): [], id(baseline): []}
    memory = {id(program): [], id(baseline): []}
    for round_number in range(rounds):
        order = [program, baseline]
        if round_number % 2:
            order.reverse()
        for command in order:
            elapsed, peak = run(command)
            times[id(command)].append(elapsed)
            memory[id(command)].append(peak)
            time.sleep(0.2)
    print(f"{rounds} rounds, the two in turn; time from start to the closing line (the sweep, "
          "its 9632 lines and the picture on screen), peak memory over all runs")
    for command in (program, baseline):
        key = id(command)
        low, high = min(times[key]), max(times[key])
        print(f"{names[key]:32} median {statistics.median(times[key]) * 1e3:7.1f} ms"
              f"  (range {low * 1e3:.1f} to {high * 1e3:.1f})   peak RSS {max(memory[key]):5.1f} MB")
    ratio = statistics.median(times[id(program)]) / statistics.median(times[id(baseline)])
    print(f"time ratio ({names[id(program)]} / {names[id(baseline)]}): {ratio:.2f}  "
          f"(goal: at most {goal:.2f})")
    if ratio < 1:
        # The baseline does a part of the program's work, or the same work,
        # so the program cannot truly be faster: the difference is noise.
        spread = (max(times[id(baseline)]) - min(times[id(baseline)])) / statistics.median(
            times[id(baseline)])
        print(f"  below 1: the difference is smaller than the noise between runs, which vary "
              f"by {spread * 100:.0f}%")


if __name__ == "__main__":
    main()
