#!/usr/bin/env bash
# How long a user waits for the length of a large raw H.264 stream: the player started with it
# through zuvan-headless, timed from its start until the key-point index is complete and its
# summary reaches the page (bench/headless_raw_index.cpp), beside ffprobe counting the stream's
# packets (-count_packets: the demuxer and parser read the whole stream, as the index does)
# and cat reading the file (the disk's speed), each timed from its start to its end. Each is
# measured with the file's pages dropped from the page cache before every run (cold: read from
# the disk; the rest of the cache stays) and with the file cached (warm). Median of five
# rounds (BENCH_RUNS) in which the sides take turns, the side that goes first changing from
# round to round; the ratio is the median of the rounds' ratios.
#   bench/raw_index.sh [FILE]
# Without FILE it uses build/bench-raw/big.h264, made once (about 1 GiB: a 60 s 720p encode
# repeated, each copy starting with its parameter sets and an IDR picture).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
check_args "bench/raw_index.sh [FILE]" 1 "$@"

cmake --build build --target zuvan-headless headless_raw_index >/dev/null

file="${1:-build/bench-raw/big.h264}"
if [ ! -f "$file" ]; then
  mkdir -p "$(dirname "$file")"
  echo "bench: making $file (once)" >&2
  piece=$(made_part "$file")
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
    -c:v libx264 -preset veryfast -bf 3 -g 50 -qp 6 "$piece"
  copies=$(((1073741824 + $(stat -c %s "$piece") - 1) / $(stat -c %s "$piece")))
  part=$(made_part "$file")
  for _ in $(seq "$copies"); do cat "$piece"; done >"$part"
  mv -f "$part" "$file"
  rm -f "$piece"
fi
size=$(stat -c %s "$file")

runs=${BENCH_RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# ms OUTPUT COMMAND...: the milliseconds COMMAND takes, its output into OUTPUT.
ms() {
  local into=$1 start end
  shift
  start=$(date +%s%N)
  "$@" >"$into"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
zuvan_run() {
  local config answer took keypoints
  config=$(mktemp -d)
  if answer=$(XDG_CONFIG_HOME="$config" build/bench/headless_raw_index build/src/zuvan-headless \
    "$file"); then
    read -r took keypoints <<<"$answer"
    echo "$keypoints" >"$out/keypoints"
    echo "$took"
  else
    echo "bench: zuvan: a run failed" >&2
    echo -
  fi
  rm -rf "$config"
}
ffprobe_run() {
  ms "$out/packets" ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=nb_read_packets -of csv=p=0 "$file"
}

states=(cold warm)
for run in $(seq "$runs"); do
  echo "bench: run $run of $runs" >&2
  read -r -a sides <<<"$(sides_in_turn "$run" zuvan ffprobe cat)"
  for state in "${states[@]}"; do
    for side in "${sides[@]}"; do
      if [ "$state" = cold ]; then drop_from_cache "$file"; else cat "$file" >/dev/null; fi
      case $side in
        zuvan) zuvan_run >>"$out/$state.zuvan" ;;
        ffprobe) ffprobe_run >>"$out/$state.ffprobe" ;;
        cat) ms /dev/null cat "$file" >>"$out/$state.cat" ;;
      esac
    done
  done
done

# seconds FILE: its milliseconds, one a round, in seconds ("-" kept).
seconds() { awk '{ if ($1 == "-") print "-"; else printf "%.2f\n", $1 / 1000 }' "$1"; }
# shellcheck disable=SC2046
figure() { median $(seconds "$1" | grep -v '^-$'); }
rounds() { seconds "$1" | tr '\n' ' ' | sed 's/ $//'; }

echo
echo "The length of $(basename "$file") ($((size / 1048576)) MiB of raw H.264; $(cat "$out/keypoints" 2>/dev/null ||
  echo -) key points, $(cat "$out/packets" 2>/dev/null || echo -) packets) as the user waits"
echo "for it: from the start of each program to its result (s, median of $runs rounds; the sides take turns)"
table_header rounds
for state in "${states[@]}"; do
  if [ "$state" = cold ]; then what="the file read from the disk"; else what="the file cached"; fi
  for reference in ffprobe cat; do
    if [ $reference = ffprobe ]; then label="ffprobe -count_packets"; else label="cat of the file"; fi
    table_row "$what: the index, reference: $label (s)" "$(figure "$out/$state.zuvan")" \
      "$(figure "$out/$state.$reference")" \
      "$(round_ratios "$(rounds "$out/$state.zuvan")" "$(rounds "$out/$state.$reference")")"
  done
done
