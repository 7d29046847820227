#!/usr/bin/env bash
# The memory of long sessions of zuvan-headless (bench/headless_memory.cpp): 3,000 mixed
# commands (opens of ten clips and of raw streams, seeks, property sets, edit_info, edit_plan,
# join checks, snapshots, screenshots, neighbours, sound outputs), then 400 opens of raw streams
# (four of 100 MB, so that each open starts an index build), then 30 clip saves (5 s of a 1080p
# clip, 1280 wide, with sound), each after the one before has ended. Each run gives the program's
# resident memory after all its commands beside the same run's figure after its first 100
# commands, the reference: by then it has loaded what a session needs, and what comes on top of
# it by the end is what it keeps (for the clip saves, its figure after the first save). The table
# gives the medians of three runs (BENCH_RUNS) of each
# session, and each run's ratio. The media are made once under build/bench-media/memory/.
#   bench/memory.sh [PROGRAM]   (another build's zuvan-headless, to set builds side by side)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
check_args "bench/memory.sh [PROGRAM]" 1 "$@"

cmake --build build --target zuvan-headless headless_memory >/dev/null
program="${1:-build/src/zuvan-headless}"
media="$bench_media/memory"
mkdir -p "$media"
if [ ! -f "$media/clip9.mp4" ]; then
  echo "bench: making the clips and raw streams under $media (once)" >&2
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=8 \
    -f lavfi -i sine=frequency=440:duration=8 -c:v libx264 -preset ultrafast -g 25 -c:a aac \
    -shortest "$media/clip.part.mp4"
  for i in $(seq 0 9); do cp "$media/clip.part.mp4" "$media/clip$i.mp4"; done
  rm -f "$media/clip.part.mp4"
fi
if [ ! -f "$media/raw3.h264" ]; then
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=10 \
    -c:v libx264 -g 25 -f h264 "$media/piece.h264"
  copies=$(((100000000 + $(stat -c %s "$media/piece.h264") - 1) / $(stat -c %s "$media/piece.h264")))
  for _ in $(seq "$copies"); do cat "$media/piece.h264"; done >"$media/raw.part.h264"
  for i in 0 1 2 3; do cp "$media/raw.part.h264" "$media/raw$i.h264"; done
  rm -f "$media/piece.h264" "$media/raw.part.h264"
fi
if [ ! -f "$media/big.mp4" ]; then
  part=$(made_part "$media/big.mp4")
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=8 \
    -f lavfi -i sine=frequency=440:duration=8 -c:v libx264 -preset ultrafast -g 60 -c:a aac \
    -shortest "$part"
  mv -f "$part" "$media/big.mp4"
fi
files=("$media"/clip*.mp4 "$media"/raw*.h264)

runs=${BENCH_RUNS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# session MIX COUNT RUN: one run, its "START REFERENCE END" into $out/MIX-RUN.
session() {
  local config
  config=$(mktemp -d)
  local named=("${files[@]}")
  [ "$1" = clips ] && named=("$PWD/$media/big.mp4")
  XDG_CONFIG_HOME="$config" build/bench/headless_memory "$program" "$1" "$2" "${named[@]}" \
    >"$out/$1-$3" || echo "bench: $1: run $3 failed" >&2
  rm -rf "$config"
}

for run in $(seq "$runs"); do
  echo "bench: run $run of $runs" >&2
  session mixed 3000 "$run"
  session raw 400 "$run"
  session clips 30 "$run"
done

# column MIX N: the Nth figure of every run of MIX, one a run.
column() {
  for run in $(seq "$runs"); do
    awk -v n="$2" '{ print $n }' "$out/$1-$run" 2>/dev/null || echo -
  done
}

echo
echo "Resident memory of zuvan-headless (MB, median of $runs runs) after a session, beside the"
echo "same run after its first 100 commands; $program"
table_header rounds
for mix in mixed raw clips; do
  label="3,000 mixed commands"
  [ "$mix" = raw ] && label="400 opens of raw streams"
  [ "$mix" = clips ] && label="30 clip saves (reference: after the first)"
  # shellcheck disable=SC2046
  table_row "$label: at the start" "$(median $(column "$mix" 1))" - -
  # shellcheck disable=SC2046
  table_row "$label: at the end" "$(median $(column "$mix" 3))" "$(median $(column "$mix" 2))" \
    "$(round_ratios "$(column "$mix" 3 | xargs)" "$(column "$mix" 2 | xargs)")"
done
