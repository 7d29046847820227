#!/usr/bin/env bash
# The cost of playing, measured from outside: 720p30 and 1080p30 H.264 clips (made once under
# build/bench-media/) played for 20 s in Zuvan's window and in the mpv command line's
# (bench/screen_watch.cpp). For each: the CPU of the whole process tree (every process the
# player started, such as WebKit's) in cores, its memory (PSS of all its processes), the
# pictures shown per second and the clip frames shown per second, counted on the display, and
# the frames skipped on screen. The 1080p clip is then paused (Space) and measured for 10 s
# more. Median of five runs each, Zuvan's and the reference's runs taking turns.
#   bench/playback.sh [SECONDS]
# Runs on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
on_own_display "$@"

seconds="${1:-20}"
need_reference
cmake --build build --target zuvan screen_watch >/dev/null
make_clip "$bench_media/play-720p.mp4" 1280 720 40 patch
make_clip "$bench_media/play-1080p.mp4" 1920 1080 40 patch

runs=5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# play NAME FILE PAUSED_SECONDS COMMAND...: one measured run, its "key value" lines appended
# to $out/NAME.
play() {
  local name=$1 file=$2 paused=$3 config
  shift 3
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" build/bench/screen_watch play --seconds "$seconds" \
    --paused-seconds "$paused" -- "$@" "$file" >>"$out/$name" || echo "bench: $name: a run failed" >&2
  rm -rf "$config"
}

for run in $(seq $runs); do
  echo "bench: run $run of $runs" >&2
  for size in 720p 1080p; do
    paused=0
    [ "$size" = 1080p ] && paused=10
    file="$bench_media/play-$size.mp4"
    play "zuvan-$size" "$file" "$paused" build/src/zuvan
    play "mpv-$size" "$file" "$paused" "${reference[@]}"
  done
done

# The median of one figure over the runs in $out/NAME.
figure() {
  # shellcheck disable=SC2046
  median $(sed -n "s/^$2 //p" "$out/$1")
}
# The memory of the run whose total is nearest the median, split by program.
memory_parts() {
  local total
  total=$(figure "$1" memory_mb)
  paste -d' ' <(sed -n 's/^memory_mb //p' "$out/$1") <(sed -n 's/^memory_parts //p' "$out/$1") |
    awk -v t="$total" '{ d = $1 - t; if (d < 0) d = -d; if (NR == 1 || d < best) { best = d; parts = $2 } }
      END { print parts }' | tr ',' ' '
}

echo
echo "Playback, ${seconds} s of each clip (median of $runs); reference: ${reference[*]}"
table_header
for size in 720p 1080p; do
  z="zuvan-$size" m="mpv-$size"
  table_row "${size}30 playing: CPU of the process tree (cores)" "$(figure "$z" cpu_cores)" \
    "$(figure "$m" cpu_cores)"
  table_row "${size}30 playing: memory, PSS of the process tree (MB)" "$(figure "$z" memory_mb)" \
    "$(figure "$m" memory_mb)"
  table_row "${size}30 playing: pictures shown per second" "$(figure "$z" pictures_per_second)" \
    "$(figure "$m" pictures_per_second)"
  table_row "${size}30 playing: clip frames shown per second" "$(figure "$z" frames_per_second)" \
    "$(figure "$m" frames_per_second)"
  table_row "${size}30 playing: frames skipped on screen in ${seconds} s" "$(figure "$z" skipped)" \
    "$(figure "$m" skipped)"
done
z=zuvan-1080p m=mpv-1080p
table_row "1080p30 paused: CPU of the process tree (cores)" "$(figure "$z" paused_cpu_cores)" \
  "$(figure "$m" paused_cpu_cores)"
table_row "1080p30 paused: memory (MB)" "$(figure "$z" paused_memory_mb)" \
  "$(figure "$m" paused_memory_mb)"
echo
echo "Memory by program, 1080p playing (MB): zuvan: $(memory_parts "$z"); reference: $(memory_parts "$m")"
