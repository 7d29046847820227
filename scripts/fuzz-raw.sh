#!/usr/bin/env bash
# Runs the random-mutation test of the raw-stream parsers and indexer for longer than the
# test suite does, under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz-raw.sh [SECONDS] [SEED]     (default: 300 seconds, a seed from the clock)
# A failure names the seed and round; run again with that seed to see it again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/args.sh
usage="scripts/fuzz-raw.sh [SECONDS] [SEED]"
check_args "$usage" 2 "$@"

seconds=${1:-300}
seed=${2:-$(date +%s)}
if ! is_count "$seconds" || ! [[ "$seed" =~ ^[0-9]+$ ]]; then usage_error "$usage"; fi

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUVAN_WERROR=ON -DZUVAN_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "${JOBS:-4}" --target zuvan_tests
echo "raw fuzz: ${seconds} s from seed ${seed}"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ZUVAN_FUZZ_SECONDS="$seconds" ZUVAN_FUZZ_SEED="$seed" \
  build-sanitize/tests/zuvan_tests --gtest_filter='RawFuzz.*'
