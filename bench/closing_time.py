"""One run of a program, from its start to its closing line, in ms: the
program's standard output read as it comes, as compare_bifurcation.py
reads it. Needs a screen (DISPLAY). Prints the time; exit status 2 when the
program ended before its closing line.

usage: closing_time.py PROGRAM"""

import os
import subprocess
import sys
import time

CLOSING = b" CTRL-C per teminare il programma!!!\n"


def main():
    start = time.monotonic()
    program = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    output = b""
    try:
        while CLOSING not in output[-2 * len(CLOSING) - 65536:]:
            chunk = os.read(program.stdout.fileno(), 65536)
            if not chunk:
                print(f"{sys.argv[1]} ended before its closing line", file=sys.stderr)
                sys.exit(2)
            output += chunk
        print(f"{(time.monotonic() - start) * 1000:.2f}")
    finally:
        program.kill()
        program.wait()


if __name__ == "__main__":
    main()
