#!/usr/bin/env bash
# Builds Zuvan and starts the player with the file given, if any.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

echo "The player window is not built yet. The player's native side runs without a window as"
echo "  build/src/zuvan-headless ${1:-[FILE]}"
echo "driven by JSON lines on its standard input (see README.md)."
