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
    for path in (program, floor):
        print(f"{os.path.basename(path):22} median {statistics.median(times[path]) * 1e3:7.1f} ms"
              f"   peak RSS {max(memory[path]):5.1f} MB")
    ratio = statistics.median(times[program]) / statistics.median(times[floor])
    print(f"time ratio (program / floor): {ratio:.2f}")


if __name__ == "__main__":
    main()
