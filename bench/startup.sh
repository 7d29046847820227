#!/usr/bin/env bash
# Start-up as the user sees it: from starting the program to its first picture on screen, and
# to a shown window when it starts with no file, for Zuvan and for the mpv command line, found
# by watching the display (bench/screen_watch.cpp), never by the program's own report. Median
# of five runs each, Zuvan's and the reference's runs taking turns.
#   bench/startup.sh [FILE]
# FILE must show a magenta box at its centre on its first picture; without it a 1080p30
# clip is made once under build/bench-media/. Runs on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
on_own_display "$@"

need_reference
cmake --build build --target zuvan screen_watch >/dev/null
file="${1:-$bench_media/startup-1080p.mp4}"
[ -n "${1:-}" ] || make_clip "$file" 1920 1080 10 startup

runs=5
declare -a zuvan_picture=() mpv_picture=() zuvan_window=() mpv_window=()

# One run of screen_watch MODE with the command after it; its milliseconds.
watch_ms() {
  local mode=$1 config
  shift
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" build/bench/screen_watch "$mode" -- "$@" | sed -n 's/^ms //p'
  rm -rf "$config"
}

for run in $(seq $runs); do
  echo "bench: run $run of $runs" >&2
  zuvan_picture+=("$(watch_ms picture build/src/zuvan "$file")")
  mpv_picture+=("$(watch_ms picture "${reference[@]}" "$file")")
  zuvan_window+=("$(watch_ms window build/src/zuvan)")
  mpv_window+=("$(watch_ms window "${reference[@]}" --idle --force-window)")
done

echo
echo "Start-up, spawn to what is on screen (ms, median of $runs); reference: ${reference[*]}"
table_header
table_row "first picture on screen, 1080p (ms)" "$(median "${zuvan_picture[@]}")" \
  "$(median "${mpv_picture[@]}")"
table_row "shown window, no file (ms; reference --idle --force-window)" \
  "$(median "${zuvan_window[@]}")" "$(median "${mpv_window[@]}")"
