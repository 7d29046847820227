#!/usr/bin/env bash
# The cost of playing, measured from outside: 720p30 and 1080p30 H.264 clips (made once under
# build/bench-media/) played for 20 s in Zuvan's window and in the mpv command line's
# (bench/screen_watch.cpp). For each: the CPU of the whole process tree (every process the
# player started, such as WebKit's) in cores, its memory (PSS of all its processes, and its
# resident pages each counted once in full, as if nothing outside it shared them), the
# pictures shown per second and the clip frames shown per second, counted on the display, the
# frames skipped on screen and the gaps of more than 50 ms between two pictures. The 1080p clip
# is then paused (Space) and measured for 10 s more. The 720p clip is played once more with the
# pointer resting over the players' controls at the bottom of the window, which keep them
# shown. Median of five rounds (BENCH_RUNS), each a run of both; the side that goes first
# changes from round to round, and the ratio is the median of the rounds' ratios.
# BENCH_ZUVAN names another copy of the program to measure (an earlier build, for a before
# and after), in place of build/src/zuvan.
#   bench/playback.sh [SECONDS]
# Runs on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
usage="bench/playback.sh [SECONDS]"
check_args "$usage" 1 "$@"
is_count "${1:-20}" || usage_error "$usage"
on_own_display "$@"

seconds="${1:-20}"
need_reference
cmake --build build --target zuvan screen_watch >/dev/null
make_clip "$bench_media/play-720p.mp4" 1280 720 40 patch
make_clip "$bench_media/play-1080p.mp4" 1920 1080 40 patch

runs=${BENCH_RUNS:-5}
zuvan=${BENCH_ZUVAN:-build/src/zuvan}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The pointer's place below the centre of the screen for the runs with the controls shown:
# near the bottom of both windows (1100x650, centred), over their controls.
controls_pointer=300

# play NAME RUN FILE PAUSED_SECONDS WATCH_OPTIONS COMMAND...: one measured run, its "key value"
# lines in $out/NAME-RUN.
play() {
  local name=$1 run=$2 file=$3 paused=$4 config
  local -a options
  read -r -a options <<<"$5"
  shift 5
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" build/bench/screen_watch play --seconds "$seconds" \
    --paused-seconds "$paused" "${options[@]}" -- "$@" "$file" >"$out/$name-$run" ||
    echo "bench: $name: a run failed" >&2
  rm -rf "$config"
}

for run in $(seq "$runs"); do
  echo "bench: run $run of $runs" >&2
  read -r -a sides <<<"$(sides_in_turn "$run" zuvan reference)"
  for kind in 720p 1080p 720p-controls; do
    paused=0 watch=""
    [ "$kind" = 1080p ] && paused=10
    [ "$kind" = 720p-controls ] && watch="--pointer-below $controls_pointer"
    file="$bench_media/play-${kind%-controls}.mp4"
    for side in "${sides[@]}"; do
      if [ "$side" = zuvan ]; then
        play "zuvan-$kind" "$run" "$file" "$paused" "$watch" "$zuvan"
      else
        play "mpv-$kind" "$run" "$file" "$paused" "$watch" "${reference[@]}"
      fi
    done
  done
done

# row MEASURE KEY ZUVAN_NAME REFERENCE_NAME: a row of the table for KEY.
row() {
  table_row "$1" "$(key_figure "$3" "$2")" "$(key_figure "$4" "$2")" \
    "$(round_ratios "$(key_by_round "$3" "$2")" "$(key_by_round "$4" "$2")")"
}
# The memory of the run whose total is nearest the median, split by program.
memory_parts() {
  local total
  total=$(key_figure "$1" memory_mb)
  paste -d' ' <(key_by_round "$1" memory_mb | tr ' ' '\n') <(key_by_round "$1" memory_parts | tr ' ' '\n') |
    awk -v t="$total" '$1 != "-" { d = $1 - t; if (d < 0) d = -d; if (!found || d < best) { best = d; parts = $2; found = 1 } }
      END { print parts }' | tr ',' ' '
}

echo
echo "Playback, ${seconds} s of each clip (median of $runs); reference: ${reference[*]}"
table_header rounds
for size in 720p 1080p; do
  z="zuvan-$size" m="mpv-$size"
  row "${size}30 playing: CPU of the process tree (cores)" cpu_cores "$z" "$m"
  row "${size}30 playing: memory, PSS of the process tree (MB)" memory_mb "$z" "$m"
  row "${size}30 playing: memory, the tree's pages each counted once in full (MB)" memory_own_pages_mb "$z" "$m"
  row "${size}30 playing: pictures shown per second" pictures_per_second "$z" "$m"
  row "${size}30 playing: clip frames shown per second" frames_per_second "$z" "$m"
  row "${size}30 playing: frames skipped on screen in ${seconds} s" skipped "$z" "$m"
  row "${size}30 playing: gaps over 50 ms between pictures in ${seconds} s" gaps "$z" "$m"
done
z=zuvan-720p-controls m=mpv-720p-controls
row "720p30 playing, controls shown: CPU of the process tree (cores)" cpu_cores "$z" "$m"
row "720p30 playing, controls shown: frames skipped on screen in ${seconds} s" skipped "$z" "$m"
row "720p30 playing, controls shown: gaps over 50 ms in ${seconds} s" gaps "$z" "$m"
z=zuvan-1080p m=mpv-1080p
row "1080p30 paused: CPU of the process tree (cores)" paused_cpu_cores "$z" "$m"
row "1080p30 paused: memory (MB)" paused_memory_mb "$z" "$m"
echo
echo "Memory by program, 720p playing (MB): zuvan: $(memory_parts zuvan-720p); reference: $(memory_parts mpv-720p)"
echo "Memory by program, 1080p playing (MB): zuvan: $(memory_parts "$z"); reference: $(memory_parts "$m")"
