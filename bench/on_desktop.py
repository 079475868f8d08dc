"""Runs bench/compare_bifurcation.py on one of the real-window tests'
desktops (a row of tests/windows/desktops.py, started as the tests start
it): the comparison and the commands it times get that desktop's
environment (only its WAYLAND_DISPLAY and XDG_RUNTIME_DIR on a Wayland one)
and run as its programs run there (on sway, as the unprivileged user sway
runs as). Files the comparison names that this user cannot reach are
copied into the desktop's runtime folder first, as the tests copy the
programs. Exit status: compare_bifurcation.py's, or 2 when the desktop does
not start.

usage: on_desktop.py ROW COMMAND BASELINE [COMPARE_BIFURCATION_ARGUMENT...]"""

import os
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "windows"))

import desktops  # noqa: E402  (found through the path above)


def reachable(desktop, path):
    user = desktop.run_options().get("user", os.getuid())
    return desktops.reachable_by(path, user)


def within_reach(desktop, words, copies):
    """The words, each file among them the desktop's user cannot reach
    replaced by a copy it can."""
    placed = []
    for word in words:
        if os.path.isfile(word) and not reachable(desktop, word):
            # One folder each, so that each keeps its name (the figures' names).
            os.makedirs(copies, exist_ok=True)
            folder = os.path.join(copies, str(len(os.listdir(copies))))
            os.mkdir(folder)
            for made in (copies, folder):
                os.chown(made, desktop.run_options()["user"], desktop.run_options()["group"])
            copy = os.path.join(folder, os.path.basename(word))
            shutil.copy2(word, copy)
            os.chmod(copy, 0o755)
            word = copy
        placed.append(word)
    return placed


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in desktops.ROWS:
        print(__doc__.split("usage: ")[1], file=sys.stderr)
        print("rows: " + " ".join(desktops.ROWS), file=sys.stderr)
        sys.exit(2)
    row = desktops.ROWS[sys.argv[1]]
    try:
        desktop = row.start()
    except (desktops.DesktopUnavailable, AssertionError) as problem:
        print(f"no figure: {row.name} did not start: {problem}")
        sys.exit(2)
    try:
        copies = os.path.join(desktop.runtime_dir or "", "bench")
        script = os.path.join(HERE, "compare_bifurcation.py")
        arguments = [shlex.join(within_reach(desktop, shlex.split(command), copies))
                     for command in sys.argv[2:4]]
        rest = within_reach(desktop, sys.argv[4:], copies)
        [script] = within_reach(desktop, [script], copies)
        status = subprocess.run([sys.executable, script] + arguments + rest, env=desktop.env(),
                                **desktop.run_options()).returncode
    finally:
        desktop.stop()
    sys.exit(status)


if __name__ == "__main__":
    main()
