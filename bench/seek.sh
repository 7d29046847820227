#!/usr/bin/env bash
# Seek times in a 1080p30 H.264 clip (made once under build/bench-media/, a key frame every
# 250 frames as x264 makes them by default): the player driven through zuvan-headless, timed
# from the seek command to the position it reports when the seek has settled
# (bench/headless_seek.cpp), beside bare libmpv with null outputs, timed from the command to
# its playback-restart event (bench/libmpv_seek.cpp). Both seek to the same ten spread
# positions, first with "absolute", then with "absolute+exact", paused and then again while
# playing (0.4 s of playback before each seek). Mean and p95 of each run's seeks; the table
# gives the median of five runs, the two sides taking turns and the one that goes first
# changing from run to run, and the ratio is the median of the runs' ratios (the two sides of
# a run ran one right after the other, on the same load).
#   bench/seek.sh [FILE]   (BENCH_RUNS: the rounds, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
check_args "bench/seek.sh [FILE]" 1 "$@"

cmake --build build --target zuvan-headless headless_seek libmpv_seek >/dev/null
file="${1:-$bench_media/play-1080p.mp4}"
[ -n "${1:-}" ] || make_clip "$file" 1920 1080 40 patch
positions=(3.2 31.7 12.4 24.9 6.8 35.3 18.1 27.6 9.5 21.3)

runs=${BENCH_RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

zuvan_run() {
  local config
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" build/bench/headless_seek build/src/zuvan-headless "$file" \
    "${positions[@]}" >"$out/zuvan-$1" || echo "bench: zuvan: run $1 failed" >&2
  rm -rf "$config"
}
libmpv_run() {
  build/bench/libmpv_seek "$file" "${positions[@]}" >"$out/libmpv-$1" ||
    echo "bench: libmpv: run $1 failed" >&2
}

for run in $(seq $runs); do
  echo "bench: run $run of $runs" >&2
  if [ "$(first_side "$run")" = zuvan ]; then
    zuvan_run "$run"
    libmpv_run "$run"
  else
    libmpv_run "$run"
    zuvan_run "$run"
  fi
done

# by_round SIDE STATE MODE mean|p95: each run's mean or p95 (nearest rank) of the seeks in
# STATE (paused or playing) and MODE ("all": both modes), one a run in the runs' order ("-"
# for a run without them).
by_round() {
  local side=$1 state=$2 mode=$3 which=$4 run value values=()
  for run in $(seq $runs); do
    value=$(awk -v state="$state" -v mode="$mode" \
      '$1 == state && (mode == "all" || $2 == mode) { print $4 }' "$out/$side-$run" 2>/dev/null |
      sort -g | awk -v which="$which" '{ v[++n] = $1; sum += $1 } END {
        if (n == 0) exit
        if (which == "mean") { printf "%.0f\n", sum / n; exit }
        rank = int(0.95 * n); if (rank < 0.95 * n) rank++
        printf "%.0f\n", v[rank] }') || true
    values+=("${value:--}")
  done
  echo "${values[*]}"
}
# stat SIDE STATE MODE mean|p95: the median of by_round's figures.
stat() {
  # shellcheck disable=SC2046
  median $(by_round "$@" | tr ' ' '\n' | grep -v '^-$')
}

# Exact seeks that landed more than 0.1 s away from their target.
for side in zuvan libmpv; do
  off=$(cat "$out/$side-"* | awk '$1 == "paused" && $2 == "absolute+exact" &&
    ($5 - $3 > 0.1 || $3 - $5 > 0.1)' | wc -l)
  [ "$off" -eq 0 ] ||
    echo "bench: $side: $off paused exact seeks landed more than 0.1 s from their target" >&2
done

echo
echo "Seeks in $(basename "$file"), paused and playing, ${#positions[@]} positions a mode (ms, median of"
echo "$runs runs; the ratio is the median of the runs' ratios); reference: bare libmpv, vo=null ao=null"
table_header rounds
for state in paused playing; do
  for mode in absolute absolute+exact all; do
    label="\"$mode\""
    [ "$mode" = all ] && label="both modes"
    for which in mean p95; do
      table_row "$state, $label: $which (ms)" "$(stat zuvan "$state" "$mode" $which)" \
        "$(stat libmpv "$state" "$mode" $which)" \
        "$(round_ratios "$(by_round zuvan "$state" "$mode" $which)" \
          "$(by_round libmpv "$state" "$mode" $which)")"
    done
  done
done
