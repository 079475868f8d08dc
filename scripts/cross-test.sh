#!/usr/bin/env bash
# scripts/cross-test.sh ARCH...: run by scripts/test-architectures as root
# in its build system (a multiarch Debian system holding each ARCH's cross
# compiler, libraries and qemu-user), in the copy of the working tree. It
# builds build/ for this machine and, for each ARCH:
#   /roots/ARCH: that architecture's installed packages unpacked (dpkg -x),
#       so that its programs run under qemu-user with their own loader, C
#       library and libraries, never this system's;
#   build-ARCH/: cross-built with cmake/toolchain-debian.cmake, its unit
#       tests run through CTest under qemu-user;
#   the listings alone (tests/listings) and the three programs' whole
#       outputs on a private X screen compared byte for byte with build/'s
#       and with the numbers worked out independently
#       (tests/windows/test_builds_agree.py); for the ARCHs in
#       PictureArchitectures, the windows' pixels too;
#   the Debian package cross-built for ARCH (DebianPackage below);
#   for the ARCHs in CROSS_PI, the Raspberry Pi's check (RaspberryPi below).
# Each check's counts go to build-cross-results.txt, one
# "NAME PASSED FAILED SKIPPED" line each, for scripts/test-architectures.
set -eu
cd "$(dirname "$0")/.."
. scripts/setup.sh
. scripts/results.sh
. scripts/xserver.sh

# A big-endian machine and a 32-bit ARM one draw on the screen too.
PictureArchitectures=" s390x armhf "

# QemuName ARCH: qemu-user's name for a Debian architecture's processor.
QemuName() {
  case $1 in
    arm64) echo aarch64 ;;
    armhf | armel) echo arm ;;
    ppc64el) echo ppc64le ;;
    *) echo "$1" ;;
  esac
}

# ArchitectureRoot ARCH: /roots/ARCH made anew from the .debs apt fetched
# for ARCH's installed packages, with /lib, /lib64, /bin and /sbin merged
# into /usr as in a Debian system: the loader looks in /lib/TRIPLET first,
# and qemu takes a path missing in the root from this system instead. Its
# own empty loader cache keeps the loader from this system's
# /etc/ld.so.cache.
ArchitectureRoot() {
  local arch=$1 root=/roots/$1 package version dir
  rm -rf "$root"
  mkdir -p "$root/etc"
  while read -r package version; do
    dpkg -x "/var/cache/apt/archives/${package}_${version//:/%3a}_$arch.deb" "$root"
  done < <(dpkg-query -W -f='${Package} ${Version} ${Architecture} ${db:Status-Status}\n' |
    awk -v arch="$arch" '$3 == arch && $4 == "installed" { print $1, $2 }')
  : >"$root/etc/ld.so.cache"
  for dir in lib lib64 bin sbin; do
    if [ -d "$root/$dir" ]; then
      mkdir -p "$root/usr/$dir"
      cp -a "$root/$dir/." "$root/usr/$dir/"
      rm -rf "${root:?}/$dir"
    fi
    [ ! -d "$root/usr/$dir" ] || ln -s "usr/$dir" "$root/$dir"
  done
}

# OwnLibraries ARCH: checks that the loader in /roots/ARCH finds every
# library of ARCH's programs in /roots/ARCH, and shows them.
OwnLibraries() {
  local arch=$1 root=/roots/$1 loader listing library missing=0
  loader=$(readelf -l "build-$arch/bin/vorlant-series" | sed -n 's/.*interpreter: \(.*\)]/\1/p')
  echo "== build-$arch's programs' loader $loader and libraries, in $root"
  listing=$(qemu-"$(QemuName "$arch")" -L "$root" "$root$loader" --list "build-$arch/bin/vorlant-series")
  echo "$listing"
  [ -e "$root$loader" ] || missing=1
  # the loader itself shows as found in the root
  for library in $(awk -v loader="$loader" '$2 == "=>" && $1 != loader { print $3 }' <<<"$listing"); do
    [ -e "$root$library" ] || {
      echo "$library is not in $root"
      missing=$((missing + 1))
    }
  done
  if [ "$missing" -eq 0 ]; then RecordCounts "$arch/own-libraries" 1 0; else
    RecordCounts "$arch/own-libraries" 0 1
  fi
}

# Listings ARCH: the listings alone, byte for byte as this machine's.
Listings() {
  local arch=$1
  if qemu-"$(QemuName "$arch")" -L "/roots/$arch" "build-$arch/tests/listings" |
    cmp - "build/listings.txt"; then
    echo "build-$arch/tests/listings: $(wc -l <build/listings.txt) lines, the same"
    RecordCounts "$arch/listings" 1 0
  else
    RecordCounts "$arch/listings" 0 1
  fi
}

# DebianPackage ARCH: the Debian package cross-built for ARCH
# (dpkg-buildpackage with the cross and nocheck profiles) from a copy of the
# source in /packages/ARCH/vorlant, its programs' .deb and their debug
# symbols' labelled ARCH, and lintian (this release's) pedantic on them
# without an error or a warning.
DebianPackage() {
  local arch=$1 dir=/packages/$1 wrong=0 deb
  echo "== the Debian package for $arch"
  rm -rf "$dir"
  mkdir -p "$dir/vorlant"
  tar -C /src --exclude=./build --exclude='./build-*' -c . | tar -x -C "$dir/vorlant"
  if ! (cd "$dir/vorlant" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -a "$arch" \
    -Pcross,nocheck -us -uc -b) >"$dir/build.log" 2>&1; then
    tail -n 30 "$dir/build.log"
    RecordCounts "$arch/package" 0 1
    return 0
  fi
  for deb in "$dir/vorlant_"*"_$arch.deb" "$dir/vorlant-dbgsym_"*"_$arch.deb"; do
    echo "${deb##*/}: Architecture $(dpkg-deb -f "$deb" Architecture 2>&1)"
    [ "$(dpkg-deb -f "$deb" Architecture 2>&1)" = "$arch" ] || wrong=$((wrong + 1))
  done
  lintian --pedantic "$dir/vorlant_"*"_$arch.changes" >"$dir/lintian.log" 2>&1 || true
  cat "$dir/lintian.log"
  ! grep -q '^[EW]: ' "$dir/lintian.log" || wrong=$((wrong + 1))
  if [ "$wrong" -eq 0 ]; then RecordCounts "$arch/package" 1 0; else
    RecordCounts "$arch/package" 0 1
  fi
}

# RaspberryPi ARCH: DebianPackage's package installed in /roots/ARCH (the
# release's packages of that architecture, unpacked) with its dependencies
# there, and the installed programs run under qemu-user on an X screen with
# openbox and on labwc, Raspberry Pi OS's desktop: the desktops' checks of
# tests/windows/test_desktops.py.
RaspberryPi() {
  local arch=$1 root=/roots/$1 package name missing=0 row
  echo "== the Raspberry Pi's $arch package in $root"
  package=$(echo "/packages/$arch/vorlant_"*"_$arch.deb")
  [ -f "$package" ] || {
    echo "no package for $arch"
    RecordCounts "$arch/pi-package" 0 1
    return 0
  }
  dpkg-deb -f "$package" Package Version Architecture Depends
  [ "$(dpkg-deb -f "$package" Architecture)" = "$arch" ] || missing=1
  # each dependency's first choice, installed for this architecture
  for name in $(dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*//'); do
    dpkg-query -W -f='${db:Status-Status}\n' "$name:$arch" 2>/dev/null | grep -qx installed || {
      echo "$package needs $name, which the $arch root does not have"
      missing=$((missing + 1))
    }
  done
  dpkg -x "$package" "$root"
  if [ "$missing" -eq 0 ]; then RecordCounts "$arch/pi-package" 1 0; else
    RecordCounts "$arch/pi-package" 0 1
  fi
  for row in openbox labwc; do
    echo "== $root/usr/bin's programs on the desktop row $row"
    RunTests "$arch/pi-$row" "build-$arch/pi-$row.log" env -C tests/windows \
      VORLANT_BIN="$root/usr/bin" VORLANT_LAUNCHER="qemu-$(QemuName "$arch") -L $root" \
      /usr/bin/python3 test_desktops.py "$row"
  done
}

Build build
build/tests/listings >build/listings.txt
StartXServer
trap StopXServer EXIT
# Without a session bus libdbus would start dbus-launch, which hangs under qemu.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
for arch in "$@"; do
  started=$(date +%s)
  echo "== the root of $arch"
  ArchitectureRoot "$arch"
  emulator="qemu-$(QemuName "$arch");-L;/roots/$arch"
  Build "build-$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-debian.cmake -DDEBIAN_ARCH="$arch" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator"
  file "build-$arch/bin/vorlant-series"
  OwnLibraries "$arch"
  Listings "$arch"
  # The real-window, package and style tests belong to the native build.
  RunCtest "build-$arch" --timeout 600 -E '^(window|package|style)\.'
  pictures=0
  case $PictureArchitectures in *" $arch "*) pictures=1 ;; esac
  echo "== outputs of build-$arch against build (pictures: $pictures)"
  RunTests "$arch/outputs" "build-$arch/outputs.log" env -C tests/windows \
    VORLANT_BIN="$PWD/build/bin" VORLANT_COMPARE_BINS="$PWD/build-$arch/bin" \
    VORLANT_COMPARE_LAUNCHER="${emulator//;/ }" VORLANT_COMPARE_PICTURES="$pictures" \
    /usr/bin/python3 test_builds_agree.py
  DebianPackage "$arch"
  case " ${CROSS_PI:-} " in *" $arch "*) RaspberryPi "$arch" ;; esac
  echo "   ($(($(date +%s) - started)) s for $arch)"
done
# "NAME N passed, M failed, K skipped; ..." as lines of four words
tr ';' '\n' <<<"$Results" | sed -n 's/^ *\([^ ]*\) \([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped$/\1 \2 \3 \4/p' \
  >build-cross-results.txt
PrintResults
