"""Times vorlant-bifurcation against its floor, paired: both run in turn,
several rounds, each from its start to its closing line, and the peak
resident memory of each run. Needs an X screen (scripts/bench has one)."""

import os
import signal
import statistics
import subprocess
import sys
import time

CLOSING = b" CTRL-C per teminare il programma!!!\n"


def run(path, stop_it):
    start = time.monotonic()
    process = subprocess.Popen([path], stdout=subprocess.PIPE)
    seen = b""
    while not seen.endswith(CLOSING):
        chunk = os.read(process.stdout.fileno(), 1 << 16)
        if not chunk:
            sys.exit(f"{path} ended before its closing line")
        seen += chunk
    elapsed = time.monotonic() - start
    if stop_it:
        process.send_signal(signal.SIGTERM)
    process.stdout.close()
    _, _, usage = os.wait4(process.pid, 0)
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    program, floor = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    times = {program: [], floor: []}
    memory = {program: [], floor: []}
    for round_number in range(rounds):
        order = [(program, True), (floor, False)]
        if round_number % 2:
            order.reverse()
        for path, stop_it in order:
            elapsed, peak = run(path, stop_it)
            times[path].append(elapsed)
            memory[path].append(peak)
            time.sleep(0.2)
    print(f"{rounds} rounds, the two in turn; time from start to the closing line (the sweep, "
          "its 9632 lines and the picture on screen), peak memory over all runs")
    for path in (program, floor):
        low, high = min(times[path]), max(times[path])
        print(f"{os.path.basename(path):22} median {statistics.median(times[path]) * 1e3:7.1f} ms"
              f"  (range {low * 1e3:.1f} to {high * 1e3:.1f})   peak RSS {max(memory[path]):5.1f} MB")
    ratio = statistics.median(times[program]) / statistics.median(times[floor])
    print(f"time ratio (program / floor): {ratio:.2f}  (goal: at most 1.20)")
    if ratio < 1:
        # The floor does a part of the program's work, so it cannot truly be
        # slower: the difference is smaller than the noise between runs.
        spread = (max(times[floor]) - min(times[floor])) / statistics.median(times[floor])
        print(f"  below 1: the floor does only part of the program's work, so the program "
              f"costs no more than it measurably; runs vary by {spread * 100:.0f}%")

if __name__ == "__main__":
    main()
