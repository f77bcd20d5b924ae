#!/usr/bin/env bash
# Runs the test suite as on a loaded 2-core machine: pinned to two cores that two CPU-bound processes
# keep busy the whole time. A test that waits for time instead of an event fails here.
#   scripts/run-tests-loaded.sh               builds and runs everything, as CI does (.ci/run)
#   scripts/run-tests-loaded.sh -R leases     the same with these ctest arguments (scripts/run-tests.sh)
# KOLVARY_LOAD_CORES picks the two cores (default 0,1), so several runs can share a larger machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${KOLVARY_LOAD_CORES:-0,1}
export KOLVARY_BUILD_TYPE=${KOLVARY_BUILD_TYPE:-Release}

load=()
stop_load() {
  if ((${#load[@]})); then
    kill "${load[@]}" 2>/dev/null || true
    wait "${load[@]}" 2>/dev/null || true
  fi
}
trap stop_load EXIT
if command -v stress-ng >/dev/null; then
  taskset -c "$cores" stress-ng --cpu 2 --quiet &
  load+=($!)
else
  for _ in 1 2; do
    taskset -c "$cores" sh -c 'while :; do :; done' &
    load+=($!)
  done
fi

start=$(date +%s)
status=0
if (($#)); then
  taskset -c "$cores" "$root/scripts/run-tests.sh" "$@" || status=$?
else
  taskset -c "$cores" "$root/.ci/run" || status=$?
fi
echo "Under load on cores $cores: exit $status after $(($(date +%s) - start)) s"
exit "$status"
