#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native tests in a normal build
# and again under AddressSanitizer + UndefinedBehaviorSanitizer, and the formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== formatting (clang-format)"
scripts/format.sh --check

echo "== native build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVAN_WERROR=ON
cmake --build build -j "$jobs"
# The real-window tests need a display: a virtual one is started when there is none.
scripts/with-display.sh ctest --test-dir build --output-on-failure -j "$jobs"

echo "== native tests under address and undefined-behaviour sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUVAN_WERROR=ON -DZUVAN_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
# Without the real-window tests: every suite that opens a window is named Desktop...
# (tests/support/desktop.h checks it).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -E '^Desktop'

# The page: type check, unit and component tests, build, end-to-end tests in Chromium.
echo "== page tests"
bash web/scripts/test.sh
