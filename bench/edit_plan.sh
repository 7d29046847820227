#!/usr/bin/env bash
# The planning of a cut with many removed stretches, as the editor plans a save before it
# starts (plan_cuts: the kept parts, their key frames, the ends of a video stored out of order),
# on a file whose packets are made in memory (bench/edit_plan.cpp): 1,000 stretches on a
# 30-minute file and 10,000 (the most the page marks) on a three-hour one, at 25 fps with
# B-frames. The packets of each window the plan asks for are handed to it as copies, as a listing
# hands them out. Beside it, the reference: the same windows walked once in place, the least a
# plan that reads them must do. Median of five rounds (BENCH_RUNS), the
# sides taking turns; the ratio is the median of the rounds' ratios. The peak resident memory
# of each run (the listing of every window included) follows the table.
#
# Then the page's plan through the program on a real file: a three-hour MP4 (720p30 H.264 with
# B-frames and AAC, a minute of lavfi's test picture made once and joined 180 times with
# ffmpeg's concat demuxer, -c copy, under build/bench-media/plan/), asked by zuvan-headless
# (bench/headless_edit.cpp) as the page asks it: the file's details (edit_info), then edit_plan
# with 10, 1,000 and 10,000 removed stretches spread over the file (BENCH_STRETCHES), each in a
# fresh program, timed from the plan's line to its answer; then the same plans each after a plan
# of other marks in the same program, as the page asks anew at each change of the marks. Beside
# it, the least any tool pays to answer about the file: ffprobe started to read its index
# (-show_entries format=duration).
# BENCH_HEADLESS names another copy of zuvan-headless to measure (an earlier build, for a
# before and after).
#   bench/edit_plan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
check_args "bench/edit_plan.sh" 0 "$@"

cmake --build build --target edit_plan_bench zuvan-headless headless_edit >/dev/null

runs=${BENCH_RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cases=("1800 1000 1,000 stretches, 30 min" "10800 10000 10,000 stretches, 3 h")
for c in "${cases[@]}"; do
  read -r seconds stretches _ <<<"$c"
  build/bench/edit_plan_bench "$seconds" "$stretches" "$runs" >"$out/$stretches"
done

table_header rounds
for c in "${cases[@]}"; do
  read -r _ stretches label <<<"$c"
  plan=$(sed -n 's/^plan //p' "$out/$stretches" | tr '\n' ' ')
  scan=$(sed -n 's/^scan //p' "$out/$stretches" | tr '\n' ' ')
  # shellcheck disable=SC2086
  table_row "plan of $label (ms)" "$(median $plan)" "$(median $scan)" "$(round_ratios "$plan" "$scan")"
done
echo
for c in "${cases[@]}"; do
  read -r _ stretches label <<<"$c"
  echo "$label: $(sed -n 's/^segments //p' "$out/$stretches") segments kept," \
    "$(sed -n 's/^resident //p' "$out/$stretches") MB resident at most"
done

# The page's plan through the program, on the three-hour file.
dir="$PWD/$bench_media/plan"
mkdir -p "$dir"
long="$dir/three-hours.mp4"
if [ ! -f "$long" ]; then
  echo "bench: making $long (once)" >&2
  minute="$dir/minute.mp4"
  part=$(made_part "$minute")
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=60" \
    -f lavfi -i "sine=frequency=440:duration=60" -c:v libx264 -preset veryfast -b:v 1500k \
    -pix_fmt yuv420p -c:a aac -shortest "$part"
  mv -f "$part" "$minute"
  list=$(mktemp)
  for _ in $(seq 180); do echo "file '$minute'"; done >"$list"
  part=$(made_part "$long")
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$list" -map 0 -c copy "$part"
  mv -f "$part" "$long"
  rm -f "$list"
fi
headless=${BENCH_HEADLESS:-build/src/zuvan-headless}
config=$(mktemp -d)
trap 'rm -rf "$out" "$config"' EXIT
# plan_line N END: edit_plan with N stretches removed, each from a quarter of its share of the
# file to END (a fraction) of it.
plan_line() {
  awk -v n="$1" -v end="$2" -v path="$long" 'BEGIN {
    printf "{\"cmd\":\"edit_plan\",\"args\":{\"path\":\"%s\",\"ops\":[", path
    share = 10800 / n
    for (i = 0; i < n; i++)
      printf "%s{\"type\":\"remove\",\"from\":%.3f,\"to\":%.3f}", (i ? "," : ""),
        (i + 0.25) * share, (i + end) * share
    print "],\"soundOnly\":false}}" }'
}
# plan_commands N [again]: the page's questions, N stretches removed, each half of its share of
# the file; with "again" after a plan of other marks (the page asks anew at each change of them).
plan_commands() {
  printf '{"cmd":"edit_info","args":{"path":"%s"}}\n' "$long"
  if [ "${2:-}" = again ]; then plan_line "$1" 0.85; fi
  plan_line "$1" 0.75
}
ns_now() { date +%s%N; }
read -r -a counts <<<"${BENCH_STRETCHES:-10 1000 10000}"
echo
table_header rounds
for kind in first again; do
  for n in "${counts[@]}"; do
    plan_commands "$n" "$kind" >"$out/plan-$n.commands"
    plans=() probes=()
    for run in $(seq "$runs"); do
      read -r -a sides <<<"$(sides_in_turn "$run" zuvan reference)"
      for side in "${sides[@]}"; do
        if [ "$side" = zuvan ]; then
          rm -rf "${config:?}"/*
          figures=$(XDG_CONFIG_HOME="$config" build/bench/headless_edit "$headless" \
            "$out/plan-$n.commands")
          plans+=("$(echo "$figures" | cut -d' ' -f2)")
        else
          start=$(ns_now)
          ffprobe -v error -show_entries format=duration -of csv=p=0 "$long" >/dev/null
          probes+=("$(awk -v a="$start" -v b="$(ns_now)" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')")
        fi
      done
    done
    label="edit_plan of $n stretches, 3 h file"
    [ "$kind" = again ] && label="$label, after a plan of other marks"
    table_row "$label (ms)" "$(median "${plans[@]}")" "$(median "${probes[@]}")" \
      "$(round_ratios "${plans[*]}" "${probes[*]}")"
  done
done
