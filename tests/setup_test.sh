#!/usr/bin/env bash
# What scripts/setup.sh does with a system's packages, against stand-ins for
# dpkg, dpkg-query and apt-get that record how they were called:
# setup_test.sh CHECK
#   provided   a name an installed package provides counts as installed
#              (libbar-compat-dev's libbar-dev), for this system's architecture
#   installs   only the missing names go to apt-get, which may remove nothing
#              and marks what it installs as installed automatically; the
#              packages new to the system (not an upgraded one) are recorded
#   installs_protected  a Protected package that comes with them (systemd-sysv)
#              is not recorded, and one line says so
#   root_installer  scripts/install-packages, the line for root, installs
#              and records as the scripts do
#   no_sudo    not root and no sudo: one line says to install as root (the
#              scripts/install-packages line) or to get sudo, and apt-get
#              never runs
#   sudo_refuses  not root and sudo says no: the same, and apt-get never runs
#   removes    scripts/remove-packages purges the recorded packages that are
#              still marked as installed automatically, but none that a
#              package it does not purge depends on, and keeps the record
#              of those still installed
#   removes_only  where the purge would still take a package the scripts did
#              not install, nothing is removed
#   removes_protected  a recorded Essential or Protected package, and one
#              that such a package needs (systemd for systemd-sysv), is not
#              purged (apt would refuse the whole purge) and leaves the
#              record, with a line saying so; a line names apt-get clean
#   dry_run_refused  where apt refuses even the dry run, nothing is removed
#              and one line gives apt's reason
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
# only. $removes is what a dry run would take out; $protected, a Protected
# package that the install brings.
DebianWithCompat() {
  local removes=${1:-} protected=${2:-}
  Stub dpkg 'echo amd64'
  Stub dpkg-query '
case "$*" in
  *" cmake") echo installed ;;
  *"\${Protected}"*) echo "weston no no"; '"${protected:+echo $protected no yes}"' ;;
  *"\${Provides}"*)
    echo "installed amd64 libbar-dev (= 2.32.54), libbar-compat-alias"
    echo "installed arm64 libfoo-dev"
    echo "installed amd64 " ;;
  *) exit 1 ;;
esac'
  Stub apt-get "
case \"\$*\" in
  *' -s '*) ${removes:+echo 'Remv $removes [2.32.54]';}
    echo 'Inst libc6 [2.36-9] (2.36-9+deb12u4 Debian:12.11/stable [amd64])'
    echo 'Inst weston (10.0.1-1 Debian:12.11/stable [amd64])'
    echo 'Inst libweston-10-0 (10.0.1-1 Debian:12.11/stable [amd64])'
    ${protected:+echo 'Inst $protected:amd64 (257 Debian:13/stable [amd64])'} ;;
esac"
}

# Runs a bash command with setup.sh sourced and the stubs first on PATH;
# as for root, whoever runs the test, RootAccess lets it go on and AsRoot
# runs the command itself.
WithSetup() {
  PATH="$stubs:$PATH" PackageRecord=$work/record bash -c \
    ". '$setup' && RootAccess() { :; } && AsRoot() { \"\$@\"; } && $1"
}

# AsUser CHECK: InstallPackages weston as the user ann (uid 1000), with only
# the stubs on PATH, fails with one line on standard error that says what
# to do, and never runs apt-get.
AsUser() {
  DebianWithCompat
  for tool in bash sed awk grep cat tr; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
  Stub id 'case $1 in -u) echo 1000 ;; -un) echo ann ;; esac'
  if PATH=$stubs PackageRecord=$work/record bash -c ". '$setup' && InstallPackages weston" \
    >/dev/null 2>"$work/err"; then
    Fail "went on as a user who cannot be root"
  fi
  ! grep -q '^apt-get' "$calls" || Fail "ran apt-get: $(grep '^apt-get' "$calls")"
  # sudo's own line (if any) and one line of ours
  [ "$(grep -vc '^Sorry' "$work/err")" -eq 1 ] || Fail "not one line: $(cat "$work/err")"
  grep -q "$1" "$work/err" || Fail "$(cat "$work/err")"
  grep -qF "as root: cd $(printf '%q' "$PWD") && scripts/install-packages weston (" "$work/err" ||
    Fail "$(cat "$work/err")"
  grep -qF 'installed automatically and lists them in record' "$work/err" || Fail "$(cat "$work/err")"
  grep -qF 'adduser ann sudo' "$work/err" || Fail "$(cat "$work/err")"
}

# Runs scripts/remove-packages as root, with the stubs first on PATH,
# $work/record as the record and $work/archives as apt's cache.
RemovePackages() {
  Stub id 'echo 0'
  mkdir -p "$work/archives"
  PATH="$stubs:$PATH" PackageRecord=$work/record AptArchives=$work/archives \
    bash "$(dirname "$setup")/remove-packages"
}

# A record of four packages: cmake, libjsoncpp25 and libweston are marked as
# installed automatically, weston as installed by hand (the user has since
# chosen it), and weston depends on libweston. The dry run of a purge also
# takes $1 where it purges cmake (a package of the user's that needs it,
# beyond what apt-cache finds).
RecordedFour() {
  printf '# a first install\ncmake\nlibjsoncpp25\n# a second\nweston\nlibweston\ncmake\n' >"$work/record"
  Stub dpkg 'echo amd64'
  Stub dpkg-query 'case "$*" in
  *"Status-Status} \${Package} \${Essential}"*) echo "installed systemd-sysv no yes"; echo "installed bash yes no" ;;
  *) for name in weston libweston cmake libjsoncpp25 systemd-sysv systemd; do
      case " $* " in *" $name "*) ;; *) continue ;; esac
      grep -qx "$name" "'"$work"'/gone" 2>/dev/null || echo "installed $name amd64"
    done ;;
esac'
  Stub apt-mark 'printf "cmake\nlibjsoncpp25\nlibweston\nsystemd\nsystemd-sysv\nunrelated\n"'
  Stub apt-cache 'case " $* " in
  *" systemd-sysv "*) printf "systemd-sysv\n  PreDepends: systemd\nsystemd\nbash\n" ;;
  *" weston "*) printf "weston\n  Depends: libweston\n  Depends: <libc6>\nlibweston\n" ;;
esac'
  Stub apt-get "
case \"\$*\" in
  '-s '*purge*)
    for name in \$*; do
      case \$name in
        -*|purge) ;;
        libweston) echo 'Purg libweston [10]'; echo 'Purg weston [10]' ;;
        cmake) echo 'Purg cmake [3.25]'; ${1:+echo 'Purg $1 [1]';} ;;
        systemd-sysv|systemd) echo 'Purg systemd-sysv [257]'; echo 'Purg systemd [257]' ;;
        *) echo \"Purg \$name [1]\" ;;
      esac
    done ;;
  *purge*) printf 'cmake\\nlibjsoncpp25\\n' >'$work/gone' ;;
esac"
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
    [ "$installs" = "apt-get install -y -q --no-remove --mark-auto weston" ] ||
      Fail "not installed as expected: $installs"
    [ "$(grep -v '^#' "$work/record")" = "$(printf 'weston\nlibweston-10-0')" ] ||
      Fail "recorded: $(cat "$work/record")"
    ;;
  installs_protected)
    DebianWithCompat "" systemd-sysv
    WithSetup 'InstallPackages weston' >"$work/out" || Fail "InstallPackages failed"
    [ "$(grep -v '^#' "$work/record")" = "$(printf 'weston\nlibweston-10-0')" ] ||
      Fail "recorded: $(cat "$work/record")"
    grep -qx 'Not listed: systemd-sysv:amd64 (Essential or Protected, which apt keeps: scripts/remove-packages leaves it).' \
      "$work/out" || Fail "$(cat "$work/out")"
    ;;
  root_installer)
    DebianWithCompat
    Stub id 'echo 0'
    PATH="$stubs:$PATH" PackageRecord=$work/record bash "$(dirname "$setup")/install-packages" cmake weston \
      >/dev/null || Fail "failed"
    installs=$(grep -- '^apt-get install -y' "$calls")
    [ "$installs" = "apt-get install -y -q --no-remove --mark-auto weston" ] || Fail "installed: $installs"
    [ "$(grep -v '^#' "$work/record")" = "$(printf 'weston\nlibweston-10-0')" ] ||
      Fail "recorded: $(cat "$work/record")"
    ;;
  no_sudo)
    AsUser 'sudo is not installed'
    ;;
  sudo_refuses)
    Stub sudo 'echo "Sorry, user ann may not run sudo here." >&2; exit 1'
    AsUser 'sudo did not let ann be root'
    ;;
  removes)
    RecordedFour
    RemovePackages >/dev/null || Fail "failed"
    purges=$(grep -- '^apt-get purge -y' "$calls")
    [ "$purges" = "apt-get purge -y -q cmake libjsoncpp25" ] || Fail "purged: $purges"
    [ "$(grep -v '^#' "$work/record")" = "$(printf 'libweston\nweston')" ] ||
      Fail "record: $(cat "$work/record")"
    ;;
  removes_protected)
    RecordedFour
    printf 'systemd-sysv\nsystemd\n' >>"$work/record"
    mkdir -p "$work/archives" && echo deb >"$work/archives/cmake_3.25_amd64.deb"
    RemovePackages >"$work/out" || Fail "failed: $(cat "$work/out")"
    purges=$(grep -- '^apt-get purge -y' "$calls")
    [ "$purges" = "apt-get purge -y -q cmake libjsoncpp25" ] || Fail "purged: $purges"
    grep -qx 'Keeping systemd systemd-sysv: Essential or Protected, or needed by such a package, which apt does not remove.' \
      "$work/out" || Fail "$(cat "$work/out")"
    [ "$(grep -v '^#' "$work/record")" = "$(printf 'libweston\nweston')" ] ||
      Fail "record: $(cat "$work/record")"
    grep -q "'apt-get clean' as root" "$work/out" || Fail "no apt-get clean: $(cat "$work/out")"
    ! grep -q 'Removed every package' "$work/out" || Fail "$(cat "$work/out")"
    ;;
  dry_run_refused)
    RecordedFour
    Stub apt-get 'echo "E: Unable to locate package cmake"; exit 100'
    if RemovePackages >/dev/null 2>"$work/err"; then Fail "went on"; fi
    ! grep -q -- 'purge -y' "$calls" || Fail "purged: $(grep -- 'purge -y' "$calls")"
    grep -qx 'Not removing anything: apt-get refuses the purge (E: Unable to locate package cmake).' "$work/err" ||
      Fail "$(cat "$work/err")"
    ;;
  removes_only)
    RecordedFour libmine
    if RemovePackages >/dev/null 2>"$work/err"; then Fail "went on: $(cat "$calls")"; fi
    ! grep -q -- 'purge -y' "$calls" || Fail "purged: $(grep -- 'purge -y' "$calls")"
    grep -q 'would also remove libmine,' "$work/err" || Fail "$(cat "$work/err")"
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
