#!/usr/bin/env bash
# Time from process start to the first video frame: Zuvan's own start-up report (process
# creation to the frame on screen) beside the mpv command line playing the same file until its
# first frame (process start to exit after one frame). Median of five runs each.
#   bench/startup.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

command -v mpv >/dev/null || {
  echo "bench: installing the mpv command line as the reference"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mpv >/dev/null
}
cmake --build build --target zuvan >/dev/null

file="${1:-build/bench-clip.mp4}"
if [ ! -f "$file" ]; then
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=20 \
    -f lavfi -i sine=duration=20 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac \
    -shortest "$file"
fi

measure() {
  local runs=5 zuvan=() mpv=()
  for _ in $(seq $runs); do
    local log config
    log=$(mktemp) config=$(mktemp -d)
    ZUVAN_READY_LOG="$log" XDG_CONFIG_HOME="$config" build/src/zuvan "$file" >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 300); do [ -s "$log" ] && break; sleep 0.02; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    zuvan+=("$(sed -n 's/.*"totalMs":\([0-9.]*\).*/\1/p' "$log" | head -n 1)")
    rm -rf "$log" "$config"

    local start end
    start=$(date +%s%N)
    mpv --no-config --really-quiet --vo=x11 --ao=null --frames=1 "$file" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    mpv+=("$(( (end - start) / 1000000 ))")
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
  printf '%-34s %10s\n' "start to first frame (median of $runs)" "ms"
  printf '%-34s %10s\n' "zuvan (its start-up report)" "$(median "${zuvan[@]}")"
  printf '%-34s %10s\n' "mpv --frames=1 (whole run)" "$(median "${mpv[@]}")"
}

export -f measure
file="$file" scripts/with-display.sh bash -c "file='$file'; $(declare -f measure); measure"
