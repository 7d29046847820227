#!/usr/bin/env bash
# From a key to the picture changing on screen, as the user sees it: a 1080p30 clip with a key
# frame every 2 s (as cameras and phones make them; made once under build/bench-media/) plays
# in Zuvan's window and in the mpv command line's, and keys are typed through the display
# (XTest) while the display is watched (bench/screen_watch.cpp): Space as soon as the first
# picture moves, to the picture stopping (nothing else is waited for: a key typed once the
# picture shows must act), then Space while paused, to the first moving picture, and Right and
# Left in turn while paused, to the picture 5 s on or back (the arrow keys of both players skip
# 5 s). A key that changes nothing within 15 s is lost: the table counts the lost keys of all
# rounds beside those typed, and a lost key is a failure (the script ends with status 1). Zuvan skips to the exact time by default; mpv is
# run with --hr-seek=yes to do the same (by default it lands on a key frame, other work and
# another picture). Each run types each key eight times and gives the median; the table gives
# the median of eight rounds (BENCH_RUNS), each a run of both, the side that goes first
# changing from round to round, and the ratio is the median of the rounds' ratios.
# BENCH_ZUVAN names another copy of the program to measure (an earlier build, for a before and
# after), in place of build/src/zuvan. BENCH_FPS gives the clip another frame rate than 30 (a
# slow one shows how long the first moving picture waits for the engine's frame timing).
#   bench/keys.sh
# Runs on a virtual display of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
check_args "bench/keys.sh" 0 "$@"
on_own_display "$@"

need_reference
cmake --build build --target zuvan screen_watch >/dev/null
fps=${BENCH_FPS:-30}
is_count "$fps" || usage_error "BENCH_FPS must be a number of frames per second"
if [ "$fps" = 30 ]; then file="$bench_media/keys-1080p.mp4"; else file="$bench_media/keys-1080p-$fps.mp4"; fi
make_clip "$file" 1920 1080 40 patch $((fps * 2)) "$fps"

runs=${BENCH_RUNS:-8}
zuvan=${BENCH_ZUVAN:-build/src/zuvan}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# watch NAME RUN COMMAND...: one run of screen_watch keys, its "key value" lines in
# $out/NAME-RUN.
watch() {
  local name=$1 run=$2 config
  shift 2
  config=$(mktemp -d)
  XDG_CONFIG_HOME="$config" build/bench/screen_watch keys --presses 8 -- "$@" "$file" >"$out/$name-$run" ||
    echo "bench: $name: a run failed" >&2
  rm -rf "$config"
}

for run in $(seq "$runs"); do
  echo "bench: run $run of $runs" >&2
  read -r -a sides <<<"$(sides_in_turn "$run" zuvan reference)"
  for side in "${sides[@]}"; do
    if [ "$side" = zuvan ]; then watch zuvan "$run" "$zuvan"; else watch mpv "$run" "${reference[@]}" --hr-seek=yes; fi
  done
done

row() {
  table_row "$1" "$(key_figure zuvan "$2")" "$(key_figure mpv "$2")" \
    "$(round_ratios "$(key_by_round zuvan "$2")" "$(key_by_round mpv "$2")")"
}

echo
echo "From a key to the picture changing on screen, 1080p$fps (ms, median of $runs); reference: ${reference[*]} --hr-seek=yes"
table_header rounds
row "Space at the first moving picture, to the picture stopping (ms)" first_space_ms
row "Space while paused, to a moving picture (ms)" space_ms
row "Right / Left while paused, to the picture 5 s on / back (ms)" skip_ms

# total NAME KEY: the sum of KEY over the rounds' runs of NAME ("-" for a run without it).
total() {
  key_by_round "$1" "$2" | tr ' ' '\n' | awk '$1 ~ /^[0-9]+$/ { s += $1; n++ } END { print (n ? s : "-") }'
}
zuvan_lost=$(total zuvan lost)
table_row "keys lost (failures), of keys typed" "$zuvan_lost of $(total zuvan typed)" \
  "$(total mpv lost) of $(total mpv typed)"
if [ "$zuvan_lost" != 0 ]; then
  echo "bench: Zuvan lost $zuvan_lost keys" >&2
  exit 1
fi
