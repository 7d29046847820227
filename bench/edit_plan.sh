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
#   bench/edit_plan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

cmake --build build --target edit_plan_bench >/dev/null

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
