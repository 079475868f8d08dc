#!/usr/bin/env bash
# Installs the build into a fresh prefix and packages it as a .deb, then
# checks that both hold the three programs and that the package depends on
# the SDL2 runtime. Argument: the build folder.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs="vorlant-series vorlant-histogram vorlant-bifurcation"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in $programs; do
  [ -x "$work/prefix/bin/$program" ] || { echo "not installed: bin/$program"; exit 1; }
done

(cd "$work" && cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/deb/*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0' || { echo "no SDL2 runtime in Depends"; exit 1; }
dpkg-deb -x "$deb" "$work/unpacked"
for program in $programs; do
  [ -x "$work/unpacked/usr/bin/$program" ] || { echo "not packaged: usr/bin/$program"; exit 1; }
done
if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" >/dev/null || { echo "the package would not install"; exit 1; }
fi
# The packaged program runs: without a screen it says so and exits 1.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$work/unpacked/usr/bin/vorlant-series" </dev/null >/dev/null 2>&1
code=$?
set -e
[ "$code" -eq 1 ] || { echo "packaged vorlant-series exited $code without a screen"; exit 1; }
echo "install and package: ok ($(basename "$deb"))"
