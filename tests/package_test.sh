#!/usr/bin/env bash
# The install and the Debian package of a build: package_test.sh CHECK BUILD
#   install  installs into a fresh prefix and packages a .deb; both hold the
#            three programs and their manual pages, and the package depends
#            on the Wayland and libdecor runtimes and nothing of SDL, and
#            recommends a libdecor plugin (cairo's or GTK's) for title bars
#   lintian  Debian's checker finds nothing wrong with the package
#   pages    each manual page renders without a warning
#   dpkg     (as root) installs the package, runs /usr/bin/vorlant-series on
#            the screen in DISPLAY to its closing line, finds its manual page,
#            and removes the package again
set -eu
check=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=$(sed -n 's/^[a-z][a-z]*$/vorlant-&/p' "$(dirname "$0")/../apps/programs" | tr '\n' ' ')
skip=77  # CTest's skip code

MakePackage() {
  (cd "$work" && cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >/dev/null)
  ls "$work"/deb/*.deb
}

CheckInstall() {
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for program in $programs; do
    [ -x "$work/prefix/bin/$program" ] || { echo "not installed: bin/$program"; exit 1; }
    [ -f "$work/prefix/share/man/man1/$program.1" ] || { echo "no manual page: $program"; exit 1; }
  done
  [ -f "$work/prefix/share/doc/vorlant/copyright" ] || { echo "no copyright file"; exit 1; }

  local deb
  deb=$(MakePackage)
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for runtime in libwayland-client0 libdecor-0-0 libx11-6; do
    grep -q "$runtime" <<<"$depends" || { echo "no $runtime in Depends: $depends"; exit 1; }
  done
  if grep -qi 'sdl' <<<"$depends"; then echo "SDL in Depends: $depends"; exit 1; fi
  local recommends
  recommends=$(dpkg-deb -f "$deb" Recommends)
  [ "$recommends" = "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1-gtk" ] ||
    { echo "Recommends: '$recommends'"; exit 1; }
  dpkg-deb -x "$deb" "$work/unpacked"
  for program in $programs; do
    [ -x "$work/unpacked/usr/bin/$program" ] || { echo "not packaged: usr/bin/$program"; exit 1; }
    [ -f "$work/unpacked/usr/share/man/man1/$program.1.gz" ] ||
      { echo "not packaged: $program.1.gz"; exit 1; }
  done
  if [ "$(id -u)" -eq 0 ]; then
    dpkg --dry-run -i "$deb" >/dev/null || { echo "the package would not install"; exit 1; }
  fi
  # The packaged program runs: without a screen it says so and exits 1.
  local code=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$work/unpacked/usr/bin/vorlant-series" </dev/null \
    >/dev/null 2>&1 || code=$?
  [ "$code" -eq 1 ] || { echo "packaged vorlant-series exited $code without a screen"; exit 1; }
  echo "install and package: ok ($(basename "$deb"))"
}

CheckLintian() {
  local deb report
  deb=$(MakePackage)
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
  echo "lintian $(basename "$deb"): ${report:-no tags}"
  if echo "$report" | grep -q '^[EW]: '; then exit 1; fi
}

CheckPages() {
  local page warnings failed=0
  for page in "$(dirname "$0")"/../docs/man/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "$(basename "$page"): $warnings"
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] && echo "manual pages: no warnings"
  exit "$failed"
}

CheckDpkg() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: skipped"
    exit $skip
  fi
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X screen (DISPLAY unset): skipped; scripts/test provides one"
    exit $skip
  fi
  if dpkg-query -W -f='${Status}' vorlant 2>/dev/null | grep -q 'installed'; then
    echo "vorlant is already installed here: skipped, to leave it as it is"
    exit $skip
  fi
  local deb
  deb=$(MakePackage)
  trap 'dpkg -P vorlant >/dev/null 2>&1; rm -rf "$work"' EXIT
  dpkg -i "$deb" >/dev/null

  mkfifo "$work/input"
  /usr/bin/vorlant-series <"$work/input" >"$work/output" 2>&1 &
  local program=$!
  exec 3>"$work/input"
  echo 3.7 >&3
  local tries
  for tries in $(seq 100); do
    grep -q 'CTRL-C per teminare il programma!!!' "$work/output" && break
    sleep 0.1
  done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  exec 3>&-
  grep -q '^\[99\] 99 0.923985$' "$work/output" || { cat "$work/output"; exit 1; }
  grep -q 'CTRL-C per teminare il programma!!!' "$work/output" ||
    { echo "no closing line:"; cat "$work/output"; exit 1; }

  local page
  page=$(man -w vorlant-series)
  [ "$page" = /usr/share/man/man1/vorlant-series.1.gz ] || { echo "manual page at '$page'"; exit 1; }

  dpkg -P vorlant >/dev/null
  if dpkg-query -W -f='${Status}' vorlant 2>/dev/null | grep -q 'installed' ||
    [ -e /usr/bin/vorlant-series ]; then
    echo "the package did not go away"
    exit 1
  fi
  echo "dpkg: installed, ran, found its manual page, removed"
}

case "$check" in
  install) CheckInstall ;;
  lintian) CheckLintian ;;
  pages) CheckPages ;;
  dpkg) CheckDpkg ;;
  *)
    echo "usage: package_test.sh install|lintian|pages|dpkg BUILD" >&2
    exit 2
    ;;
esac
