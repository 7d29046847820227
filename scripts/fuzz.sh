#!/usr/bin/env bash
# A longer fuzz run of the readers of outside input (the save request, ffprobe's report, the
# key-frame lines) under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]
# A finding is saved as fuzz-finding-TARGET in build-sanitize/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/args.sh
known=(export-request probe-report key-frame-lines)
usage="scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]   (TARGET: ${known[*]})"
check_args "$usage" $((1 + ${#known[@]})) "$@"
seconds=${1:-300}
is_count "$seconds" || usage_error "$usage"
shift || true
targets=("$@")
for target in "${targets[@]}"; do
  [[ " ${known[*]} " == *" $target "* ]] || usage_error "$usage"
done
((${#targets[@]})) || targets=("${known[@]}")

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUVAN_WERROR=ON -DZUVAN_SANITIZE=ON
cmake --build build-sanitize --target zuvan_fuzz
mkdir -p build-sanitize/fuzz
cd build-sanitize/fuzz
for target in "${targets[@]}"; do
  ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ../tests/zuvan_fuzz "$target" "../../tests/fixtures/fuzz/$target" \
    --seconds "$seconds" --seed "$RANDOM$RANDOM"
done
