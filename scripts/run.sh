#!/usr/bin/env bash
# Builds Zuvan and starts the player with the file given. Without a file it plays a short
# demo clip, made once with ffmpeg, so that a first run shows video at once. Without a display
# it starts a virtual one (Xvfb) and says so.
#   scripts/run.sh [FILE]
set -euo pipefail
# A relative FILE names a file in the folder where the command was typed.
typed_in=$PWD
cd "$(dirname "$0")/.."
source scripts/args.sh
# A file whose name begins with "-" is given with its folder ("./-name").
check_args "scripts/run.sh [FILE]" 1 "$@"

# Installs what building and running need (scripts/test.sh installs the tests' packages too).
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The programs that `cmake --install build` installs (the player with the page's module, the
# headless program, the icons); the tests and benchmarks are built when they run.
cmake --build build -j "$(nproc)" --target installable

file="${1:-}"
if [ -n "$file" ] && [[ $file != /* ]]; then
  file="$typed_in/$file"
elif [ -z "$file" ]; then
  file=build/demo.mp4
  if [ ! -f "$file" ]; then
    echo "run: making a 30-second demo clip ($file)"
    ffmpeg -nostdin -loglevel error -y \
      -f lavfi -i testsrc2=size=1280x720:rate=30:duration=30 \
      -f lavfi -i sine=frequency=440:duration=30 \
      -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$file"
  fi
fi

exec scripts/with-display.sh build/src/zuvan "$file"
