#!/usr/bin/env bash
# Runs the whole test command (scripts/test.sh) RUNS times (3 unless given) while every core
# is kept busy by stress-ng, as on a loaded build machine, and prints which tests failed in
# which run and each run's stage times. Fails when any run failed.
#   scripts/stress-test.sh [RUNS]
# Each run's whole output is kept in a log file, whose place is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/args.sh
usage="scripts/stress-test.sh [RUNS]"
check_args "$usage" 1 "$@"

runs="${1:-3}"
is_count "$runs" || usage_error "$usage"

scripts/setup.sh --stress

logs=$(mktemp -d "${TMPDIR:-/tmp}/zuvan-stress-XXXXXX")
load_pid=""
stop_load() {
  if [ -n "$load_pid" ]; then
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
    load_pid=""
  fi
}
trap stop_load EXIT

# What failed in one run's log: "stage: test (how)" lines, from CTest's list of failed tests,
# Vitest's and the end-to-end runner's FAIL lines, the stages that test.sh names as failed, and
# the leftover check; when the run failed with none of those, the stage it stopped in. Tests
# that test.sh ran once more after a crash of LeakSanitizer's tracer count by their second run.
failures() {
  local log="$1" status="$2"
  sed 's/\x1b\[[0-9;]*m//g' "$log" | awk -v status="$status" '
    /^== / { stage = substr($0, 4); part = ""; listing = 0; next }
    /^-- / { part = substr($0, 4); next }
    /^The following tests FAILED:/ { listing = 1; next }
    listing && /^[ \t]+[0-9]+ - / {
      line = $0
      sub(/^[ \t]+[0-9]+ - /, "", line)
      listed[stage ": " line] = stage
      found = 1
      next
    }
    /^test\.sh: LeakSanitizer.s tracer crashed at the exit of / {
      for (entry in listed) if (listed[entry] == stage) delete listed[entry]
      next
    }
    listing { listing = 0 }
    /^ *FAIL +/ && part != "" {
      line = $0
      sub(/^ *FAIL +/, "", line)
      print stage " (" part "): " line
      found = 1
      next
    }
    /^test\.sh: failed: / {
      line = $0
      sub(/^test\.sh: failed: /, "", line)
      print "failed stages: " line
      found = 1
      next
    }
    /^test\.sh: processes of this run are still running/ {
      line = $0
      sub(/^test\.sh: processes of this run are still running: /, "", line)
      print "left running: " line
      found = 1
      next
    }
    END {
      for (entry in listed) print entry
      if (status != 0 && !found) print "the run failed in the stage \"" stage "\"" (part != "" ? " (" part ")" : "")
    }
  ' | sort -u
}

declare -a outcomes
failed_runs=0
for run in $(seq 1 "$runs"); do
  echo "== stress run $run of $runs: scripts/test.sh with stress-ng on $(nproc) cores"
  stress-ng --cpu "$(nproc)" --quiet &
  load_pid=$!
  log="$logs/run-$run.log"
  set +e
  bash scripts/test.sh >"$log" 2>&1
  status=$?
  set -e
  stop_load
  found=$(failures "$log" "$status")
  times=$(grep '^stage time:' "$log" | sed 's/^stage time: */  /' || true)
  if [ "$status" -eq 0 ]; then
    outcomes+=("run $run: passed")
  else
    failed_runs=$((failed_runs + 1))
    outcomes+=("run $run: FAILED (exit $status)")
  fi
  echo "${outcomes[-1]}; log: $log"
  [ -n "$found" ] && echo "$found" | sed 's/^/  failed: /'
  sed -n "s/^test\.sh: LeakSanitizer's tracer crashed at the exit of \(.*\); running them again$/  ran again after LeakSanitizer's tracer crashed: \1/p" "$log"
  echo "$times"
done

echo "== stress test: $((runs - failed_runs)) of $runs runs passed (logs in $logs)"
for o in "${outcomes[@]}"; do echo "  $o"; done
[ "$failed_runs" -eq 0 ]
