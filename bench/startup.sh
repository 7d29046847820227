#!/usr/bin/env bash
# Start-up as the user sees it: from starting the program to its first picture on screen, and
# to a shown window when it starts with no file, for Zuvan and for the mpv command line, found
# by watching the display (bench/screen_watch.cpp), never by the program's own report (which is
# printed beside it). Neither is yet a window whose page acts on keys: the script says so, and
# prints when Zuvan's keys act by its own report. Median of five rounds (BENCH_RUNS), each a run
# of both; the side that goes first changes from round to round, and the ratio is the median of
# the rounds' ratios.
#   bench/startup.sh [FILE]
# FILE must show a magenta box at its centre on its first picture; without it a 1080p30
# clip is made once under build/bench-media/. BENCH_ZUVAN names another copy of the program to
# measure (an earlier build, for a before and after), in place of build/src/zuvan. Runs on a
# virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
check_args "bench/startup.sh [FILE]" 1 "$@"
on_own_display "$@"

need_reference
cmake --build build --target zuvan screen_watch >/dev/null
file="${1:-$bench_media/startup-1080p.mp4}"
[ -n "${1:-}" ] || make_clip "$file" 1920 1080 10 startup

runs=${BENCH_RUNS:-5}
zuvan=${BENCH_ZUVAN:-build/src/zuvan}
declare -a zuvan_picture=() mpv_picture=() zuvan_window=() mpv_window=() zuvan_total=() zuvan_keys=()

# watch MODE COMMAND...: one run of screen_watch MODE with COMMAND; prints the milliseconds it
# watched, then the program's own launch figure (totalMs of the ready report that Zuvan writes
# to ZUVAN_READY_LOG) and when its keys act by the same report ("Keys act (from start)"), "-"
# for each when there is none.
watch() {
  local mode=$1 config ms total keys
  shift
  config=$(mktemp -d)
  ms=$(XDG_CONFIG_HOME="$config" ZUVAN_READY_LOG="$config/ready.log" \
    build/bench/screen_watch "$mode" -- "$@" | sed -n 's/^ms //p') || true
  total=$(sed -n 's/.*"kind":"launch","totalMs":\([0-9.]*\).*/\1/p' "$config/ready.log" \
    2>/dev/null | head -n 1) || true
  keys=$(sed -n 's/.*"label":"Keys act (from start)","ms":\([0-9.]*\).*/\1/p' "$config/ready.log" \
    2>/dev/null | head -n 1) || true
  rm -rf "$config"
  echo "${ms:--} ${total:--} ${keys:--}"
}

for run in $(seq "$runs"); do
  echo "bench: run $run of $runs" >&2
  read -r -a sides <<<"$(sides_in_turn "$run" zuvan reference)"
  for side in "${sides[@]}"; do
    if [ "$side" = zuvan ]; then
      read -r ms total keys < <(watch picture "$zuvan" "$file")
      zuvan_picture+=("$ms")
      zuvan_total+=("$total")
      zuvan_keys+=("$keys")
      read -r ms _ _ < <(watch window "$zuvan")
      zuvan_window+=("$ms")
    else
      read -r ms _ _ < <(watch picture "${reference[@]}" "$file")
      mpv_picture+=("$ms")
      read -r ms _ _ < <(watch window "${reference[@]}" --idle --force-window)
      mpv_window+=("$ms")
    fi
  done
done

# figures NAME: the figures of the array NAME that are numbers.
figures() {
  local -n values=$1
  printf '%s\n' "${values[@]}" | grep -v '^-$' || true
}

echo
echo "Start-up, spawn to what is on screen (ms, median of $runs); reference: ${reference[*]}"
table_header rounds
# shellcheck disable=SC2046
table_row "first picture on screen, 1080p (ms)" "$(median $(figures zuvan_picture))" \
  "$(median $(figures mpv_picture))" "$(round_ratios "${zuvan_picture[*]}" "${mpv_picture[*]}")"
# shellcheck disable=SC2046
table_row "shown window, no file (ms; reference --idle --force-window)" \
  "$(median $(figures zuvan_window))" "$(median $(figures mpv_window))" \
  "$(round_ratios "${zuvan_window[*]}" "${mpv_window[*]}")"
echo
echo "Zuvan's own launch figure (totalMs) beside the first picture seen on screen, by round (ms):"
echo "totalMs ${zuvan_total[*]}; on screen ${zuvan_picture[*]}"
echo
echo "Zuvan's first picture and its empty window show before its page can act on a key: a key"
echo "typed meanwhile is held and acts once the page is ready (bench/keys.sh times one typed at"
echo "the first picture). When keys act, by Zuvan's own report (Keys act, from start), by round (ms):"
echo "keys act ${zuvan_keys[*]}"
