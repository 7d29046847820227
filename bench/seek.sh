#!/usr/bin/env bash
# Seek times in a 1080p30 H.264 clip (made once under build/bench-media/, a key frame every
# 250 frames as x264 makes them by default): the player driven through zuvan-headless, timed
# from the seek command to the position it reports when the seek has settled
# (bench/headless_seek.cpp), beside bare libmpv with null outputs, timed from the command to
# its playback-restart event (bench/libmpv_seek.cpp). Both are paused and seek to the same ten
# spread positions, first with "absolute", then with "absolute+exact". Mean and p95 of each
# run's seeks; the table gives the median of five runs, the two sides taking turns.
#   bench/seek.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

cmake --build build --target zuvan-headless headless_seek libmpv_seek >/dev/null
file="${1:-$bench_media/play-1080p.mp4}"
[ -n "${1:-}" ] || make_clip "$file" 1920 1080 40 patch
positions=(3.2 31.7 12.4 24.9 6.8 35.3 18.1 27.6 9.5 21.3)

runs=5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for run in $(seq $runs); do
  echo "bench: run $run of $runs" >&2
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" build/bench/headless_seek build/src/zuvan-headless "$file" \
    "${positions[@]}" >"$out/zuvan-$run" || echo "bench: zuvan: run $run failed" >&2
  rm -rf "$config"
  build/bench/libmpv_seek "$file" "${positions[@]}" >"$out/libmpv-$run" ||
    echo "bench: libmpv: run $run failed" >&2
done

# stat SIDE MODE mean|p95: the median over the runs of each run's mean or p95 (nearest rank)
# of the seeks in MODE ("all": both modes).
stat() {
  local side=$1 mode=$2 which=$3 values=()
  for run in $(seq $runs); do
    values+=("$(awk -v mode="$mode" 'mode == "all" || $1 == mode { print $3 }' "$out/$side-$run" |
      sort -g | awk -v which="$which" '{ v[++n] = $1; sum += $1 } END {
        if (n == 0) exit
        if (which == "mean") { printf "%.0f\n", sum / n; exit }
        rank = int(0.95 * n); if (rank < 0.95 * n) rank++
        printf "%.0f\n", v[rank] }')")
  done
  # shellcheck disable=SC2046
  median $(printf '%s\n' "${values[@]}" | grep -v '^$')
}

# Exact seeks that landed more than 0.1 s away from their target.
for side in zuvan libmpv; do
  off=$(cat "$out/$side-"* | awk '$1 == "absolute+exact" && ($4 - $2 > 0.1 || $2 - $4 > 0.1)' | wc -l)
  [ "$off" -eq 0 ] || echo "bench: $side: $off exact seeks landed more than 0.1 s from their target" >&2
done

echo
echo "Seeks in $(basename "$file"), paused, ${#positions[@]} positions a mode (ms, median of $runs runs);"
echo "reference: bare libmpv, vo=null ao=null"
table_header
for mode in absolute absolute+exact all; do
  label="\"$mode\""
  [ "$mode" = all ] && label="both modes"
  table_row "seek, $label: mean (ms)" "$(stat zuvan "$mode" mean)" "$(stat libmpv "$mode" mean)"
  table_row "seek, $label: p95 (ms)" "$(stat zuvan "$mode" p95)" "$(stat libmpv "$mode" p95)"
done
