#!/usr/bin/env bash
# The install and the Debian package of a build: package_test.sh CHECK BUILD
#   build    builds the package from the source tree with dpkg-buildpackage
#            (without its checks, which are the build's own) into BUILD/deb/
#   install  installs into a fresh prefix, which then holds the three
#            programs, their manual pages and the copyright file, and no
#            changelog; the package holds the programs and their manual
#            pages, depends on the Wayland and libdecor runtimes and nothing
#            of SDL, recommends a libdecor plugin (cairo's or GTK's) for
#            title bars, and its -dbgsym package holds their debug symbols
#   lintian  Debian's checker finds nothing wrong with the packages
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

source=$(cd "$(dirname "$0")/.." && pwd)

# The source tree's files, NUL-separated: git's (with changes and new files)
# in a checkout, otherwise all but the build folders.
SourceFiles() {
  if git -C "$source" -c safe.directory="$source" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source" -c safe.directory="$source" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do
        # a file deleted but not yet committed is listed too
        [ -e "$source/$file" ] && printf '%s\0' "$file"
      done
  else
    (cd "$source" && find . \( -name .git -o -path './build*' -o -path './obj-*' \
      -o -path ./tests/web/node_modules -o -path ./installed-packages.txt \) -prune \
      -o ! -type d -print0)
  fi
}

# The source tree built the way Debian builds it; the packages land in
# BUILD/deb/.
BuildPackage() {
  rm -rf "$build/deb"
  mkdir -p "$build/deb/vorlant"
  SourceFiles | tar -C "$source" -c --null -T - | tar -x -C "$build/deb/vorlant"
  (cd "$build/deb/vorlant" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -b -us -uc -Pnocheck) \
    >"$build/deb/build.log" 2>&1 || { tail -n 40 "$build/deb/build.log"; exit 1; }
  echo "dpkg-buildpackage: $(cd "$build/deb" && echo *.deb)"
}

# The package that package.build made.
Package() {
  ls "$build"/deb/vorlant_*.deb 2>/dev/null || { echo "no package: run package.build first" >&2; exit 1; }
}

CheckInstall() {
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for program in $programs; do
    [ -x "$work/prefix/bin/$program" ] || { echo "not installed: bin/$program"; exit 1; }
    [ -f "$work/prefix/share/man/man1/$program.1" ] || { echo "no manual page: $program"; exit 1; }
  done
  [ -f "$work/prefix/share/doc/vorlant/copyright" ] || { echo "no copyright file"; exit 1; }
  # the changelog is the package's (debian/changelog), not the install's
  [ ! -e "$work/prefix/share/doc/vorlant/changelog" ] || { echo "changelog installed"; exit 1; }

  local deb
  deb=$(Package)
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
  local symbols
  dpkg-deb -x "$(ls "$build"/deb/vorlant-dbgsym_*.deb)" "$work/dbgsym"
  symbols=$(find "$work/dbgsym/usr/lib/debug/.build-id" -name '*.debug' | wc -l)
  [ "$symbols" -eq "$(wc -w <<<"$programs")" ] || { echo "debug symbols of $symbols programs"; exit 1; }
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
  local changes report
  Package >/dev/null
  changes=$(ls "$build"/deb/vorlant_*.changes)
  # debian/control follows Debian 13's policy, newer than Debian 12's
  # lintian knows
  report=$(lintian --tag-display-limit 0 --suppress-tags newer-standards-version "$changes" 2>&1 |
    grep -v 'running with root privileges' || true)
  echo "lintian $(basename "$changes"): ${report:-no tags}"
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
  deb=$(Package)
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
  build) BuildPackage ;;
  install) CheckInstall ;;
  lintian) CheckLintian ;;
  pages) CheckPages ;;
  dpkg) CheckDpkg ;;
  *)
    echo "usage: package_test.sh build|install|lintian|pages|dpkg BUILD" >&2
    exit 2
    ;;
esac
