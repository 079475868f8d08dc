# shellcheck shell=bash
# A wine of the scripts' own for the Windows programs: a private prefix in
# build-windows/, a server that stays up while the tests run, crashes that
# never pass for success. Source it after scripts/xserver.sh's StartXServer;
# StartWine exports what wine needs, StopWine ends it.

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
    env -u DISPLAY wineboot -i </dev/null >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
  fi
  # A server started by a command whose output is a pipe keeps that pipe
  # open, and every test that reads the pipe waits for it: start it here.
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
}

StopWine() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
