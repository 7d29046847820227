#!/usr/bin/env bash
# Runs a command on a display: the current one when there is one, else a virtual one (Xvfb)
# with a window manager (openbox), which is started here and stopped afterwards.
#   scripts/with-display.sh COMMAND [ARGS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

echo "with-display: no display; starting a virtual one (Xvfb) with openbox" >&2
for n in $(seq 90 130); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$wm_pid" 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
DISPLAY="$display" openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.3
export DISPLAY="$display"
set +e
"$@"
status=$?
exit "$status"
