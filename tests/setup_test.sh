#!/usr/bin/env bash
# What scripts/setup.sh does with a system's packages, against stand-ins for
# dpkg, dpkg-query and apt-get that record how they were called:
# setup_test.sh CHECK
#   provided   a name an installed package provides counts as installed
#              (libbar-compat-dev's libbar-dev), for this system's architecture
#   installs   only the missing names go to apt-get, which may remove nothing
#   keeps      where apt-get would have to remove an installed package, one
#              line says so, the script fails and nothing is installed
#   no_apt     without apt-get: silent when the build's tools are there,
#              otherwise one line saying what to install (the development
#              files of Wayland, wayland-protocols, libdecor, ...) and how
#              to build
set -eu
check=$1
setup=$(cd "$(dirname "$0")/.." && pwd)/scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/bin
mkdir "$stubs"
calls=$work/calls

Fail() {
  echo "$check: $*"
  exit 1
}

# Stub NAME BODY: a command NAME on the stubs' PATH that logs its arguments.
Stub() {
  printf '#!/bin/bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$calls" "$2" >"$stubs/$1"
  chmod +x "$stubs/$1"
}

# A Debian system where an installed libbar-compat-dev provides libbar-dev,
# cmake is installed itself, an arm64 package provides libfoo-dev for arm64
# only. $removes is what a dry run would take out.
DebianWithCompat() {
  local removes=${1:-}
  Stub dpkg 'echo amd64'
  Stub dpkg-query '
case "$*" in
  *" cmake") echo installed ;;
  *"\${Provides}"*)
    echo "installed amd64 libbar-dev (= 2.32.54), libbar-compat-alias"
    echo "installed arm64 libfoo-dev"
    echo "installed amd64 " ;;
  *) exit 1 ;;
esac'
  Stub apt-get "
case \"\$*\" in
  *' -s '*) ${removes:+echo 'Remv $removes [2.32.54]';} echo 'Inst weston' ;;
esac"
}

# Runs a bash command with setup.sh sourced and the stubs first on PATH;
# AsRoot runs the command itself, as it does for root.
WithSetup() {
  PATH="$stubs:$PATH" bash -c ". '$setup' && AsRoot() { \"\$@\"; } && $1"
}

case $check in
  provided)
    DebianWithCompat
    missing=$(WithSetup 'MissingPackages libbar-dev cmake weston libfoo-dev libfoo-dev:arm64')
    [ "$missing" = "weston libfoo-dev " ] || Fail "missing: '$missing'"
    ;;
  installs)
    DebianWithCompat
    WithSetup 'InstallPackages libbar-dev cmake weston' >/dev/null || Fail "InstallPackages failed"
    installs=$(grep -- '^apt-get install -y' "$calls")
    [ "$installs" = "apt-get install -y -q --no-remove weston" ] ||
      Fail "not installed as expected: $installs"
    ;;
  keeps)
    DebianWithCompat libbar-compat-dev
    if WithSetup 'InstallPackages weston' >/dev/null 2>"$work/err"; then
      Fail "it went on although apt-get would remove a package"
    fi
    grep -q -- '-y' "$calls" && Fail "it installed: $(grep -- '-y' "$calls")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || Fail "not one line: $(cat "$work/err")"
    grep -q 'would have to remove libbar-compat-dev' "$work/err" || Fail "$(cat "$work/err")"
    ;;
  no_apt)
    # A PATH with no apt-get: the shell and what setup.sh runs, and stand-ins
    # for the build's tools.
    for tool in bash sed awk grep cat; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
    Stub cmake ''
    Stub g++ ''
    Stub pkg-config 'exit 0'
    PATH=$stubs bash -c ". '$setup' && InstallPackages cmake libbar-dev && echo went on" \
      >"$work/out" 2>"$work/err" || Fail "failed with every tool there: $(cat "$work/err")"
    [ "$(cat "$work/out")" = "went on" ] && [ ! -s "$work/err" ] ||
      Fail "not silent: $(cat "$work/out" "$work/err")"
    Stub pkg-config '[ "$2" != wayland-client ]'
    rm "$stubs/cmake"
    if PATH=$stubs bash -c ". '$setup' && InstallPackages cmake && echo went on" \
      >"$work/out" 2>"$work/err"; then
      Fail "went on without cmake and Wayland's files"
    fi
    [ ! -s "$work/out" ] || Fail "went on: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || Fail "not one line: $(cat "$work/err")"
    grep -q "missing (cmake, wayland-client)" "$work/err" || Fail "$(cat "$work/err")"
    grep -qF "'cmake -S . -B build && cmake --build build'" "$work/err" || Fail "$(cat "$work/err")"
    for files in Wayland wayland-protocols libdecor; do
      grep -qF "$files" "$work/err" || Fail "names no $files: $(cat "$work/err")"
    done
    ! grep -qi sdl "$work/err" || Fail "names SDL: $(cat "$work/err")"
    ;;
  *)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac
