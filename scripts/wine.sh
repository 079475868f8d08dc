# shellcheck shell=bash
# A wine of the scripts' own for the Windows programs: a private prefix in
# build-windows/, a server that stays up while the tests run, crashes that
# never pass for success, and wine started with its address space
# unrandomised (setarch -R; cmake/toolchain-mingw64.cmake says why). Source
# it after scripts/setup.sh; InstallWine installs it, StartScreenAndWine
# starts a private X screen with it, or StartWine, after scripts/xserver.sh's
# StartXServer, exports what wine needs, and StopWine ends it.

. scripts/xserver.sh

# InstallWine: wine and the mingw-w64 cross compiler, without their
# recommendations, which would bring in 32-bit wine and much else.
InstallWine() {
  AptInstallOptions=--no-install-recommends InstallPackages g++-mingw-w64-x86-64-posix wine \
    wine64 fonts-liberation
}

# StartScreenAndWine: a private X screen and a wine server for it, both
# ended on exit.
StartScreenAndWine() {
  StartXServer
  trap 'StopWine; StopXServer' EXIT
  StartWine
}

StartWine() {
  export WINEPREFIX="$PWD/build-windows/wine"
  export WINEDEBUG=-all  # wine's own notes on stderr would mix with the programs'
  # No debugger: with it a crash can end with exit code 0. No Mono or Gecko
  # to offer to install.
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # The first window after a fresh prefix would wait 10 s for a service
    # that a restarted server no longer waits for.
    env -u DISPLAY setarch -R wineboot -i </dev/null >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
  fi
  # A server started by a command whose output is a pipe keeps that pipe
  # open, and every test that reads the pipe waits for it: start it here.
  wineserver -p </dev/null >/dev/null 2>&1
  setarch -R wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
}

StopWine() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
