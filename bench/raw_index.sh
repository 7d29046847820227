#!/usr/bin/env bash
# How fast the key-point index of a large raw H.264 stream is built, beside reading the same
# file with cat (the disk's speed) and counting its frames with ffprobe -count_frames, with
# the file's pages dropped from the cache first (cold) and with them cached (warm).
#   bench/raw_index.sh [FILE]
# Without FILE it uses build/bench-raw/big.h264, made once (about 1 GiB: a 60 s 720p encode
# repeated, each copy starting with its parameter sets and an IDR picture). Dropping the
# cache needs root; without it the cold figures are not measured.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build build --target raw_index_bench >/dev/null

file="${1:-build/bench-raw/big.h264}"
if [ ! -f "$file" ]; then
  mkdir -p "$(dirname "$file")"
  piece="$(dirname "$file")/piece.h264"
  echo "bench: making $file (once)"
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
    -c:v libx264 -preset veryfast -bf 3 -g 50 -qp 6 "$piece"
  copies=$(( (1073741824 + $(stat -c %s "$piece") - 1) / $(stat -c %s "$piece") ))
  for _ in $(seq "$copies"); do cat "$piece"; done >"$file"
  rm -f "$piece"
fi
size=$(stat -c %s "$file")

can_drop=no
if (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then can_drop=yes; fi
drop_cache() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}

# The file's size over a time in seconds, in MB/s.
per_second() {
  awk -v bytes="$size" -v s="$1" 'BEGIN { if (s > 0) printf "%.0f MB/s", bytes / s / 1e6; else print "-" }'
}

out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Runs a command with its output into the file named first; sets $elapsed (seconds) and
# $speed (the file's size over that time).
timed() {
  local into=$1 start end
  shift
  start=$(date +%s%N)
  "$@" >"$into"
  end=$(date +%s%N)
  elapsed=$(awk -v ns="$((end - start))" 'BEGIN { printf "%.2f", ns / 1e9 }')
  speed=$(per_second "$elapsed")
}

# The median of three timed runs of a command (output into the file named first), the page
# cache dropped before each run when $mode is cold; sets $elapsed and $speed.
median_of_three() {
  local runs=()
  for _ in 1 2 3; do
    [ "$mode" = cold ] && drop_cache
    timed "$@"
    runs+=("$elapsed")
  done
  elapsed=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p)
  speed=$(per_second "$elapsed")
}

printf 'file: %s (%s bytes); cat and the index: median of 3 runs\n' "$file" "$size"
for mode in cold warm; do
  if [ "$mode" = cold ] && [ "$can_drop" = no ]; then
    echo "cold: not measured (dropping the page cache needs root)"
    continue
  fi
  if [ "$mode" = warm ]; then cat "$file" >/dev/null; fi
  printf '%s:\n' "$mode"

  median_of_three /dev/null cat "$file"
  printf '  cat                     %8s s  %10s\n' "$elapsed" "$speed"

  median_of_three "$out" build/bench/raw_index_bench "$file"
  read -r _ frames keypoints _ <"$out"
  printf '  zuvan index             %8s s  %10s  (%s frames, %s key points)\n' \
    "$elapsed" "$speed" "$frames" "$keypoints"

  [ "$mode" = cold ] && drop_cache
  timed "$out" ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames \
    -of csv=p=0 "$file"
  printf '  ffprobe -count_frames   %8s s  %10s  (%s frames)\n' "$elapsed" "$speed" "$(cat "$out")"
done
