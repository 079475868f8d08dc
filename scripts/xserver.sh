# shellcheck shell=bash
# A private X screen of 1024 x 768 with the openbox window manager, for the
# real-window tests. Source it; StartXServer exports DISPLAY and unsets
# WAYLAND_DISPLAY.

StartXServer() {
  local fifo
  XServerDir=$(mktemp -d)
  fifo="$XServerDir/display"
  mkfifo "$fifo"
  # -noreset: a server resets when its last client leaves, and a client
  # connecting meanwhile fails, as openbox could while xprop below comes
  # and goes.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" \
    >"$XServerDir/xvfb.log" 2>&1 &
  XServerPid=$!
  local number
  if ! read -r -t 20 number <"$fifo"; then
    echo "Xvfb did not start:" >&2
    cat "$XServerDir/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$number"
  # The programs draw on this screen, not on a Wayland desktop the script
  # runs in, which they would try first.
  unset WAYLAND_DISPLAY WAYLAND_SOCKET
  openbox >"$XServerDir/openbox.log" 2>&1 &
  WindowManagerPid=$!
  # openbox is ready once it has claimed the screen
  local _
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY:" >&2
  cat "$XServerDir/openbox.log" >&2
  kill -0 "$XServerPid" 2>/dev/null || echo "Xvfb has ended:" >&2
  cat "$XServerDir/xvfb.log" >&2
  exit 1
}

StopXServer() {
  [ -n "${WindowManagerPid:-}" ] && kill "$WindowManagerPid" 2>/dev/null
  [ -n "${XServerPid:-}" ] && kill "$XServerPid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "${XServerDir:-}"
}
