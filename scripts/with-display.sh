#!/usr/bin/env bash
# Runs a command on a display, with a session bus of its own: the current display when there
# is one, else a virtual one (Xvfb) with a window manager (openbox), which is started here and
# stopped afterwards, sized for GDK_SCALE.
#   scripts/with-display.sh COMMAND [ARGS...]
# The session bus (dbus-run-session) ends with the command, and so does what was started on
# it (GTK's accessibility bridge starts its own bus launcher there). Without a session bus the
# bridge would start a bus for the display that outlives the command.
set -euo pipefail
# shellcheck source=scripts/args.sh
source "$(dirname "$0")/args.sh"
usage="scripts/with-display.sh COMMAND [ARGS...]"
case "${1:-}" in
  "") usage_error "$usage" ;;
  -*) check_args "$usage" 0 "$1" ;;
esac

# How long the virtual display and its window manager may take to come up on a busy machine.
readonly start_limit=60
# The virtual screen holds 1600x1000 of the windows' own pixels: at a whole GDK_SCALE (a HiDPI
# desktop) it has that many times the display's pixels each way, so that windows are laid out
# alike at every scale.
scale=1
case "${GDK_SCALE:-}" in
  [1-9]) scale=$GDK_SCALE ;;
esac
readonly screen_size="$((1600 * scale))x$((1000 * scale))x24"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec dbus-run-session -- "$@"
fi

echo "with-display: no display; starting a virtual one (Xvfb, $screen_size) with openbox" >&2
# Xvfb picks a free display number itself and writes it to a file once it takes connections:
# test runs side by side each get their own display, and a number left locked by a killed
# server is skipped.
work=$(mktemp -d "${TMPDIR:-/tmp}/zuvan-display-XXXXXX")
# The window manager and the bus started here (and what the bus starts: the accessibility bus,
# dconf) write their own files in the work folder, not in the home of whoever runs this; the
# command gets the home and XDG folders it was given.
given=(env)
for name in HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
  if [ -n "${!name+x}" ]; then
    given+=("$name=${!name}")
  else
    given=(env -u "$name" "${given[@]:1}")  # unsets come before the settings
  fi
done
mkdir -m 700 "$work/home" "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state" \
  XDG_RUNTIME_DIR="$work/runtime"
wm_pid=""
Xvfb -displayfd 3 -screen 0 "$screen_size" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
stop() {
  kill $wm_pid "$xvfb_pid" 2>/dev/null || true
  wait $wm_pid "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT

# Waits until `check` succeeds; fails with `what` and the output in `log` when `pid` has ended
# or the limit passed.
wait_for() {
  local what="$1" pid="$2" log="$3" check="$4"
  local until=$((SECONDS + start_limit))
  until eval "$check" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$until" ]; then
      if kill -0 "$pid" 2>/dev/null; then
        echo "with-display: $what did not start within $start_limit s" >&2
      else
        echo "with-display: $what ended as it started" >&2
      fi
      sed 's/^/  /' "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
}

wait_for "the virtual display" "$xvfb_pid" "$work/xvfb.log" "grep -q '[0-9]' '$work/display'"
display=":$(tr -dc 0-9 <"$work/display")"
DISPLAY="$display" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is ready once it has claimed the screen: it names its check window on
# the root window.
wait_for "the window manager" "$wm_pid" "$work/openbox.log" \
  "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
export DISPLAY="$display"
set +e
dbus-run-session -- "${given[@]}" "$@"
status=$?
exit "$status"
