#!/usr/bin/env bash
# Runs a command on a display, with a session bus of its own: the current display when there
# is one, else a virtual one (Xvfb) with a window manager (openbox), which is started here and
# stopped afterwards.
#   scripts/with-display.sh COMMAND [ARGS...]
# The session bus (dbus-run-session) ends with the command, and so does what was started on
# it (GTK's accessibility bridge starts its own bus launcher there). Without a session bus the
# bridge would start a bus for the display that outlives the command.
set -euo pipefail

# How long the virtual display and its window manager may take to come up on a busy machine.
readonly start_limit=60

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec dbus-run-session -- "$@"
fi

echo "with-display: no display; starting a virtual one (Xvfb) with openbox" >&2
for n in $(seq 90 130); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
wm_pid=""
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
stop() {
  kill $wm_pid "$xvfb_pid" 2>/dev/null || true
  wait $wm_pid "$xvfb_pid" 2>/dev/null || true
}
trap stop EXIT

# Waits until `check` succeeds; fails with `what` when `pid` has ended or the limit passed.
wait_for() {
  local what="$1" pid="$2" check="$3"
  local until=$((SECONDS + start_limit))
  until eval "$check" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$until" ]; then
      echo "with-display: $what did not start" >&2
      exit 1
    fi
    sleep 0.05
  done
}

wait_for "the virtual display $display" "$xvfb_pid" "DISPLAY=$display xdpyinfo"
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm_pid=$!
# The window manager is ready once it has claimed the screen: it names its check window on
# the root window.
wait_for "the window manager" "$wm_pid" \
  "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
export DISPLAY="$display"
set +e
dbus-run-session -- "$@"
status=$?
exit "$status"
