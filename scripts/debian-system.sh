# shellcheck shell=bash
# A Debian system of another release inside this one, to run the project's
# scripts there. Source it as root from the checkout's top folder, after
# scripts/setup.sh:
#   TestOnDebian SUITE [PACKAGE | NAME=VALUE]...
#       makes the system and runs the whole of scripts/test in it;
#   DebianSystem SUITE DIR, InDebianSystem COMMAND, CopyWorkingTree and
#       CleanUpDebianSystem are its steps.
# A script that makes one calls DebianNamespaces first: its mounts then live
# in a mount namespace of their own, which shows in no other mount table and
# ends with the last of its processes, and those all end with the script,
# whatever ends it (SIGKILL too). /dev in there is a tmpfs of its own with
# the few device nodes a Debian system needs, never this machine's /dev.
# DebianSystem sets the EXIT, INT, TERM and HUP traps: what is started in
# there is stopped on any exit.

. scripts/results.sh

DebianWork=""
DebianRoot=""
DebianStarted=""
# NAME=VALUE words for the environment of every command run in there.
DebianSystemEnv=()

# AsRootScript SCRIPT [ARGUMENT...]: goes on when we are root, otherwise runs
# SCRIPT with the ARGUMENTs again through sudo in place of this shell.
AsRootScript() {
  [ "$(id -u)" -eq 0 ] && return 0
  command -v sudo >/dev/null 2>&1 || {
    echo "Please run as root: $1" >&2
    exit 1
  }
  exec sudo bash "$@"
}

# DebianNamespaces SCRIPT [ARGUMENT...]: goes on when this shell is the
# first process of the mount and process namespaces DebianNamespaces made
# for it; otherwise runs SCRIPT again with the ARGUMENTs as the first
# process of new ones, and ends as it ends. This shell stays outside to hand
# INT, TERM and HUP on; should it be killed, so is everything inside at once.
DebianNamespaces() {
  if InDebianNamespaces; then
    # The first process of a process namespace gets no signal it has no
    # handler for, so these stand until UseDebianSystem sets its own.
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    return 0
  fi
  local inside status=0
  # In the background INT would be ignored, and could then not be trapped in
  # there; unshare itself passes neither INT nor TERM on to its one child.
  DebianNamespaces=1 env --default-signal=INT setpriv --pdeathsig KILL \
    unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
    bash "$@" &
  inside=$!
  trap 'kill -INT $(cat "/proc/$inside/task/$inside/children" 2>/dev/null) 2>/dev/null' INT
  trap 'kill -TERM $(cat "/proc/$inside/task/$inside/children" 2>/dev/null) 2>/dev/null' TERM
  trap 'kill -HUP $(cat "/proc/$inside/task/$inside/children" 2>/dev/null) 2>/dev/null' HUP
  # a wait cut short by a signal is waited again; the last gives the status
  while kill -0 "$inside" 2>/dev/null; do wait "$inside" || true; done
  wait "$inside" || status=$?
  exit "$status"
}

# True in the namespaces of DebianNamespaces.
InDebianNamespaces() {
  [ "$$" -eq 1 ] && [ -n "${DebianNamespaces:-}" ]
}

# The first URI of this machine's apt sources that is not a security archive:
# deb822 .sources files first, then one-line .list files.
DebianArchiveUri() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        uri = ""; suites = ""; types = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, uris, " "); uri = uris[1] }
          if ($i ~ /^Suites:/) suites = $i
          if ($i ~ /^Types:/) types = $i
        }
        if (uri != "" && suites !~ /security/ && types ~ /[ \t]deb([ \t]|$)/) { print uri; exit }
      }' "$file"
  done
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's/^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\{0,1\}\([^ \t]\+\)[ \t]\+\([^ \t]\+\).*/\2 \3/p' |
    awk '$2 !~ /security/ { print $1 }'
}

# Everything started in there runs in a process group of its own, so that
# the clean-up can stop it with its children; a command runs in the
# background and is waited for, so that a signal reaches the trap at once.
DebianRun() {
  setsid -w "$@" &
  DebianStarted="$DebianStarted $!"
  wait "$!"
}

DebianMounts() {
  awk -v root="$DebianRoot" '$5 == root || index($5, root "/") == 1 { print $5 }' \
    /proc/self/mountinfo | sort -r
}

DebianProcesses() {
  local link target
  for link in /proc/[0-9]*/root; do
    target=$(readlink "$link" 2>/dev/null) || continue
    case $target in
      "$DebianRoot" | "$DebianRoot"/*) link=${link#/proc/} && echo "${link%/root}" ;;
    esac
  done
}

# Stops what was started in the system; it may run more than once. What is
# mounted there goes with the namespace.
CleanUpDebianSystem() {
  [ -n "$DebianRoot" ] || return 0
  local group tries processes
  for group in $DebianStarted; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  DebianStarted=""
  for tries in $(seq 50); do
    processes=$(DebianProcesses)
    [ -z "$processes" ] && break
    # shellcheck disable=SC2086
    if [ "$tries" -lt 30 ]; then kill -TERM $processes 2>/dev/null || true; else
      kill -KILL $processes 2>/dev/null || true
    fi
    sleep 0.1
  done
  [ -z "$(DebianProcesses)" ] ||
    echo "still running in $DebianRoot: $(DebianProcesses | tr '\n' ' ')" >&2
}

# DebianDevices DIR: a /dev of the system's own in DIR: a new tmpfs with
# the device nodes a Debian system makes for itself (debootstrap's), a new
# instance of devpts for terminals and a /dev/shm.
DebianDevices() {
  local dev=$1
  mount -t tmpfs -o mode=755,nosuid dev "$dev"
  mknod -m 666 "$dev/null" c 1 3
  mknod -m 666 "$dev/zero" c 1 5
  mknod -m 666 "$dev/full" c 1 7
  mknod -m 666 "$dev/random" c 1 8
  mknod -m 666 "$dev/urandom" c 1 9
  mknod -m 666 "$dev/tty" c 5 0
  mkdir "$dev/pts" "$dev/shm"
  chmod 1777 "$dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$dev/pts"
  ln -s pts/ptmx "$dev/ptmx"
  ln -s /proc/self/fd "$dev/fd"
  ln -s /proc/self/fd/0 "$dev/stdin"
  ln -s /proc/self/fd/1 "$dev/stdout"
  ln -s /proc/self/fd/2 "$dev/stderr"
}

# UseDebianSystem DIR: the system in DIR/root is the one the steps below
# work on; sets the traps that stop what is started there on any exit.
UseDebianSystem() {
  InDebianNamespaces || {
    echo "a Debian system is only made in the namespaces of DebianNamespaces" >&2
    exit 1
  }
  mkdir -p "$1"
  # -P: the processes inside are found by this path as the kernel reports it.
  DebianWork=$(cd "$1" && pwd -P)
  DebianRoot=$DebianWork/root
  trap 'status=$?; trap "" INT TERM HUP; CleanUpDebianSystem; exit "$status"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

# MountDebianSystem: mounts /proc, /sys (read-only), a /dev of its own and
# the package cache in the system.
MountDebianSystem() {
  mount -t proc -o nosuid,nodev,noexec proc "$DebianRoot/proc"
  mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$DebianRoot/sys"
  DebianDevices "$DebianRoot/dev"
  mkdir -p "$DebianRoot/var/cache/apt/archives"
  mount --bind "$DebianWork/cache" "$DebianRoot/var/cache/apt/archives"
}

# DebianSystem SUITE DIR [VARIANT]: makes a Debian SUITE (trixie, bookworm,
# ...) system in DIR/root, anew each time, with debootstrap (the one
# package it may add to this machine) from this machine's own apt sources,
# of debootstrap's VARIANT (minbase unless named; buildd adds
# build-essential); the downloaded packages stay in DIR/cache for the next
# time. It mounts what MountDebianSystem does in there and updates apt's
# lists.
DebianSystem() {
  local suite=$1 variant=${3:-minbase} uri
  [ "$(id -u)" -eq 0 ] || {
    echo "a Debian system can only be made as root" >&2
    exit 1
  }
  InstallPackages debootstrap
  UseDebianSystem "$2"
  uri=$(DebianArchiveUri | head -n 1)
  [ -n "$uri" ] || {
    echo "no Debian archive found in /etc/apt/sources.list.d/ or /etc/apt/sources.list" >&2
    exit 1
  }

  echo "== making a Debian $suite system in $DebianRoot from $uri"
  # Mounted there in a namespace of its own, nothing of an earlier run is;
  # only one that bound this machine's folders in by the old way might be.
  [ -z "$(DebianMounts)" ] || {
    echo "still mounted in $DebianRoot (unmount it first): $(DebianMounts | tr '\n' ' ')" >&2
    exit 1
  }
  rm -rf --one-file-system "$DebianRoot"
  mkdir -p "$DebianRoot" "$DebianWork/cache/partial"
  DebianRun debootstrap --variant="$variant" --cache-dir="$DebianWork/cache" "$suite" \
    "$DebianRoot" "$uri" >"$DebianWork/debootstrap.log" 2>&1 || {
    tail -n 20 "$DebianWork/debootstrap.log"
    echo "debootstrap failed; its log: $DebianWork/debootstrap.log" >&2
    exit 1
  }
  MountDebianSystem
  cp /etc/resolv.conf "$DebianRoot/etc/resolv.conf"
  # The certificate authorities added to this machine (a proxy's, say) are
  # trusted there too, once ca-certificates comes: npm reaches its registry
  # as from here.
  if compgen -G '/usr/local/share/ca-certificates/*' >/dev/null; then
    mkdir -p "$DebianRoot/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$DebianRoot/usr/local/share/ca-certificates/"
  fi
  # Packages installed in there start no services.
  printf '#!/bin/sh\nexit 101\n' >"$DebianRoot/usr/sbin/policy-rc.d"
  chmod +x "$DebianRoot/usr/sbin/policy-rc.d"
  mkdir "$DebianRoot/src"
  InDebianSystem 'apt-get update -q' >"$DebianWork/apt-update.log" 2>&1 || {
    cat "$DebianWork/apt-update.log"
    exit 1
  }
}

# InDebianSystem COMMAND: runs a bash command as root in /src of the system,
# in a clean environment (no DISPLAY from here) but for DebianSystemEnv.
InDebianSystem() {
  DebianRun chroot "$DebianRoot" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive "${DebianSystemEnv[@]}" /bin/bash -c "cd /src && $1"
}

# CopyWorkingTree: copies the checkout's files as they are, with their
# changes and new files but no build folders, to /src of the system.
CopyWorkingTree() {
  echo "== copying the working tree to /src"
  git -c safe.directory="$PWD" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      # a file deleted but not yet committed is listed too
      [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
    done | tar -c --null -T - | tar -x --no-same-owner -C "$DebianRoot/src"
}

# TestOnDebian SUITE [PACKAGE | NAME=VALUE | --web=ENGINES]...: makes a
# Debian SUITE system in build-SUITE/, installs the PACKAGEs there, copies
# the working tree there and runs scripts/test in it with the NAME=VALUEs in
# its environment; with --web, then scripts/test-web in the ENGINES
# (VORLANT_ENGINES: chromium, firefox, webkit). It records the tests of each
# of scripts/test's builds as SUITE/DIR and each of scripts/test-web's as
# SUITE/web-..., stops everything, and ends with the closing line.
TestOnDebian() {
  local suite=$1 argument started dir log status=0 webEngines=""
  local packages=()
  shift
  for argument in "$@"; do
    case $argument in
      --web=*) webEngines=${argument#--web=} ;;
      *=*) DebianSystemEnv+=("$argument") ;;
      *) packages+=("$argument") ;;
    esac
  done
  started=$(date +%s)
  DebianSystem "$suite" "build-$suite"
  if [ "${#packages[@]}" -gt 0 ]; then
    InDebianSystem "apt-get install -y -q ${packages[*]}" >"$DebianWork/packages.log" 2>&1 || {
      cat "$DebianWork/packages.log"
      echo "could not install ${packages[*]} in the $suite system" >&2
      exit 1
    }
  fi
  CopyWorkingTree
  echo "   ($(($(date +%s) - started)) s so far)"

  echo "== scripts/test on Debian $suite"
  InDebianSystem 'bash scripts/test' || status=$?
  for dir in build-asan build-clang build; do
    RecordResults "$suite/$dir" "$DebianRoot/src/$dir/tests.log"
  done
  if [ -f "$DebianRoot/src/build-clang/windows-left-out" ]; then
    RecordCounts "$suite/build-clang-windows" 0 0 "$(cat "$DebianRoot/src/build-clang/windows-left-out")"
    ResultsSkipped="$ResultsSkipped${ResultsSkipped:+; }$suite/$ClangWindowsLeftOut"
  fi
  # a failure that no log counts
  [ "$status" -eq 0 ] || [ "$ResultsFailed" -ne 0 ] || RecordCounts "$suite/scripts-test" 0 1
  if [ -n "$webEngines" ]; then
    echo "== scripts/test-web on Debian $suite ($webEngines)"
    status=0
    rm -f "$DebianRoot"/src/build-web/tests-*.log
    InDebianSystem "VORLANT_ENGINES=$(printf '%q' "$webEngines") bash scripts/test-web" || status=$?
    for log in "$DebianRoot"/src/build-web/tests-*.log; do
      [ -f "$log" ] || continue
      log=${log##*/tests-}
      RecordResults "$suite/web-${log%.log}" "$DebianRoot/src/build-web/tests-$log"
    done
    [ "$status" -eq 0 ] || [ "$ResultsFailed" -ne 0 ] || RecordCounts "$suite/scripts-test-web" 0 1
  fi
  CleanUpDebianSystem
  echo "   ($(($(date +%s) - started)) s in all)"
  PrintResults
}
