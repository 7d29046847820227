#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native tests in a normal build
# and again under AddressSanitizer + UndefinedBehaviorSanitizer, and the formatting check.
# A stage of checks that fails does not stop the run: the next stages still run, and the run
# fails at its end naming the failed stages; a failed set-up or build stops it at once. Ends
# with each stage's duration, and fails when a process that the run started is still running
# after it.
#   scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/args.sh
check_args "scripts/test.sh" 0 "$@"

# Every process of this run carries this mark in its environment (children inherit it), which
# is how the check at the end finds those left running.
run_mark="$$-$(date +%s%N)"
export ZUVAN_TEST_RUN="$run_mark"

stage_names=()
stage_seconds=()
failed_stages=()
stage_name=""
stage_start=0
run_start=$(date +%s)

# Notes that the current stage's checks failed; the run goes on.
checks_failed() {
  failed_stages+=("$stage_name")
}

# Starts a stage: the previous one has ended.
stage() {
  end_stage
  stage_name="$1"
  stage_start=$(date +%s)
  echo "== $1"
}
end_stage() {
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_seconds+=($(($(date +%s) - stage_start)))
    stage_name=""
  fi
}

# The processes whose environment carries this run's mark, as "PID NAME" lines.
run_processes() {
  local proc
  for proc in /proc/[0-9]*; do
    if grep -qsxz "ZUVAN_TEST_RUN=$run_mark" "$proc/environ" 2>/dev/null; then
      echo "${proc#/proc/} $(cat "$proc/comm" 2>/dev/null)"
    fi
  done
}

# The failed tests in a CTest log written with --output-on-failure, when each of them passed
# and then ended in a crash of LeakSanitizer's tracer: their names, comma-separated. Fails when
# none failed, or when any failed otherwise.
lsan_tracer_crashes() {
  awk '
    function settle() {
      if (name != "") {
        failed++
        if (passed && crashed) { names = names (names == "" ? "" : ", ") name; ok++ }
      }
      name = ""
    }
    / Test +#[0-9]+: / {
      settle()
      if ($0 ~ /\*\*\*|Failed|Subprocess aborted|Exception/ && $0 !~ / Passed /) {
        line = $0
        sub(/.* Test +#[0-9]+: /, "", line)
        sub(/ .*/, "", line)
        name = line; passed = 0; crashed = 0
      }
      next
    }
    /^ +Start +[0-9]+: / || /^The following tests FAILED:/ || /tests passed, / { settle(); next }
    name != "" && /^\[  PASSED  \]/ { passed = 1 }
    name != "" && /LeakSanitizer has encountered a fatal error/ { crashed = 1 }
    END {
      settle()
      if (failed == 0 || ok != failed) exit 1
      print names
    }
  ' "$1"
}

finish() {
  local status=$?
  end_stage
  # The check's own commands must not carry the mark.
  unset ZUVAN_TEST_RUN
  # Processes that are ending as the run ends (a web process after its program) get a while.
  local left=""
  for _ in $(seq 1 60); do
    left=$(run_processes)
    [ -z "$left" ] && break
    sleep 0.5
  done
  echo "== stage times"
  local i
  for i in "${!stage_names[@]}"; do
    printf 'stage time: %-22s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  printf 'stage time: %-22s %5d s\n' "whole run" $(($(date +%s) - run_start))
  if ((${#failed_stages[@]})); then
    echo "test.sh: failed: $(printf '%s, ' "${failed_stages[@]}" | sed 's/, $//')" >&2
    [ "$status" -eq 0 ] && status=1
  fi
  if [ -n "$left" ]; then
    echo "test.sh: processes of this run are still running: $(echo "$left" | awk '{print $2 " (" $1 ")"}' | paste -sd, | sed 's/,/, /g')" >&2
    # They are this run's own: end them, so that they do not pile up run after run.
    echo "$left" | awk '{print $1}' | xargs -r kill -KILL 2>/dev/null || true
    [ "$status" -eq 0 ] && status=1
  fi
  exit "$status"
}
trap finish EXIT

stage "setup"
scripts/setup.sh --tests

jobs=$(nproc)

stage "formatting"
scripts/format.sh --check || checks_failed

stage "native build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVAN_WERROR=ON
cmake --build build -j "$jobs"

stage "native tests"
# The real-window tests need a display: a virtual one is started when there is none, and a
# session bus of their own that ends with them.
scripts/with-display.sh ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" ||
  checks_failed

stage "sanitizer build"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUVAN_WERROR=ON -DZUVAN_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"

stage "sanitizer tests"
# Without the real-window tests: every suite that opens a window is named Desktop...
# (tests/support/desktop.h checks it).
sanitized_ctest() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --no-tests=error "$@"
}
sanitizer_log=build-sanitize/sanitizer-tests.log
if ! sanitized_ctest -j "$jobs" -E '^Desktop' 2>&1 | tee "$sanitizer_log"; then
  # LeakSanitizer's own tracer now and then crashes at a process's exit, after the test has
  # passed ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error"): a fault
  # of the sanitizer's runtime that reports no leak. When every failed test passed and then
  # failed that way, those tests run once more; any other failure fails the stage.
  if tracer_only=$(lsan_tracer_crashes "$sanitizer_log"); then
    echo "test.sh: LeakSanitizer's tracer crashed at the exit of $tracer_only; running them again"
    sanitized_ctest --rerun-failed || checks_failed
  else
    checks_failed
  fi
fi

# The page: type check, unit and component tests, build, end-to-end tests in Chromium.
stage "page tests"
bash web/scripts/test.sh || checks_failed
