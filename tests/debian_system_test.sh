#!/usr/bin/env bash
# A run in a Debian system of scripts/debian-system.sh, ended by SIGKILL in
# the middle, leaves nothing behind. On a small system made of this
# machine's bash (DIR/root), a script mounts the system as DebianSystem does
# and runs a command in it, and is killed while the command runs:
#   while it runs, nothing of it shows in this machine's mount table, and
#   the command sees /proc, /sys, the package cache and a /dev of its own: a
#   tmpfs with only the system's device nodes, none of this machine's;
#   once killed, no process of it is left, nothing is mounted in DIR, and
#   removing DIR/root leaves this machine's /dev as it was.
# As root, from the checkout's top folder (scripts/test-debian13 runs it):
#   tests/debian_system_test.sh DIR
# It ends with a line of the checks that passed and failed, and fails when
# one did.
set -eu
export LC_ALL=C
. scripts/debian-system.sh

# The run that is killed: the system in DIR/root mounted, and a command in
# there that waits (it runs until it is killed).
if [ "${1:-}" = run ]; then
  DebianNamespaces "$0" run "$2"
  UseDebianSystem "$2"
  MountDebianSystem
  InDebianSystem 'touch /src/started && exec sleep 600'
  exit 1
fi

mkdir -p "$1"
work=$(cd "$1" && pwd -P)
root=$work/root
passed=0
failed=0

Check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what" >&2
  fi
}

# What is mounted in FOLDER or below, by this machine's mount table.
MountedIn() {
  awk -v folder="$1" '$5 == folder || index($5, folder "/") == 1 { print $5 }' /proc/self/mountinfo
}

NothingMountedIn() {
  local mounts
  mounts=$(MountedIn "$1")
  [ -z "$mounts" ] || echo "mounted in $1: $(echo "$mounts" | tr '\n' ' ')" >&2
  [ -z "$mounts" ]
}

# The processes whose root is the system's.
ProcessesIn() {
  local link target
  for link in /proc/[0-9]*/root; do
    target=$(readlink "$link" 2>/dev/null) || continue
    [ "$target" = "$root" ] && link=${link#/proc/} && echo "${link%/root}"
  done
  return 0
}

# This machine's device nodes in /dev: name, type and numbers.
DeviceNodes() {
  find /dev -maxdepth 1 \( -type c -o -type b \) -printf '%f %y ' -exec stat -c '%t:%T' {} \;
}

# A system of this machine's bash, env and sleep with their libraries, and
# the folders the mounts go on.
SmallSystem() {
  local program library
  mkdir -p "$root"/{usr/bin,usr/lib,usr/lib64,proc,sys,dev,src,var/cache/apt/archives}
  ln -s usr/bin "$root/bin"
  ln -s usr/lib "$root/lib"
  ln -s usr/lib64 "$root/lib64"
  for program in bash env sleep touch; do
    program=$(command -v "$program")
    cp -L "$program" "$root/usr/bin/"
    for library in $(ldd "$program" | grep -o '/[^ ]*'); do
      mkdir -p "$root$(dirname "$library")"
      cp -L "$library" "$root$library"
    done
  done
  mkdir -p "$work/cache"
}

# /dev as the command in the system sees it, through the process PID.
DevInside() {
  local pid=$1
  [ "$(awk '$5 == "/dev" { sub(/.* - /, ""); print $1 }' "/proc/$pid/mountinfo")" = tmpfs ] &&
    [ "$(cd "/proc/$pid/root/dev" && echo *)" = \
      "fd full null ptmx pts random shm stderr stdin stdout tty urandom zero" ] &&
    [ "$(stat -c '%F %t:%T' "/proc/$pid/root/dev/null")" = "character special file 1:3" ] &&
    [ "$(stat -c '%F %t:%T' "/proc/$pid/root/dev/urandom")" = "character special file 1:9" ] &&
    [ "$(awk '$5 == "/dev/pts" { sub(/.* - /, ""); print $1 }' "/proc/$pid/mountinfo")" = devpts ]
}

MountedInside() {
  local pid=$1 point
  for point in /proc /sys /var/cache/apt/archives; do
    awk -v point="$point" '$5 == point { found = 1 } END { exit !found }' "/proc/$pid/mountinfo" ||
      return 1
  done
}

NoProcessIn() {
  local tries
  for tries in $(seq 50); do
    [ -z "$(ProcessesIn)" ] && return 0
    sleep 0.1
  done
  echo "still running in $root: $(ProcessesIn | tr '\n' ' ')" >&2
  return 1
}

NodesAsBefore() {
  [ "$(DeviceNodes)" = "$devicesBefore" ] && [ -c /dev/null ] && [ -c /dev/zero ] &&
    [ -c /dev/urandom ] && [ -c /dev/tty ]
}

NothingMountedIn "$work" || {
  echo "not removing $root while something is mounted in $work" >&2
  exit 1
}
rm -rf --one-file-system "$root"
SmallSystem
devicesBefore=$(DeviceNodes)

bash "$0" run "$work" >"$work/run.log" 2>&1 &
run=$!
for tries in $(seq 100); do
  [ -e "$root/src/started" ] && break
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
Check "the command in the system has started" test -e "$root/src/started"
[ -e "$root/src/started" ] || cat "$work/run.log" >&2
command=$(ProcessesIn | head -n 1)
Check "nothing of the run shows in this machine's mount table" NothingMountedIn "$work"
if [ -n "$command" ]; then
  Check "/proc, /sys and the package cache are mounted for the command" MountedInside "$command"
  Check "its /dev is a tmpfs of its own with the system's device nodes only" DevInside "$command"
fi

kill -KILL "$run"
wait "$run" 2>/dev/null || true
Check "no process is left in the system after SIGKILL" NoProcessIn
Check "nothing is mounted in $work after SIGKILL" NothingMountedIn "$work"
if NothingMountedIn "$work"; then
  rm -rf --one-file-system "$root"
  Check "removing the system leaves this machine's /dev as it was" NodesAsBefore
fi

echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
