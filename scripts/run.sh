#!/usr/bin/env bash
# Builds Zuvan and starts the player with the file given, if any.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

echo "Zuvan's native core is built (settings, JSON layer); the player window is not built yet."
