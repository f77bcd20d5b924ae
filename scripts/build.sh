#!/usr/bin/env bash
# Configures and builds into build/ (or $KOLVARY_BUILD_DIR): every target, or only those named as
# arguments (scripts/build.sh kolvary vestrel). It runs one compiler per core, or $KOLVARY_BUILD_JOBS
# (a small or shared machine: KOLVARY_BUILD_JOBS=2 scripts/run.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOLVARY_BUILD_DIR:-$root/build}
jobs=${KOLVARY_BUILD_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "KOLVARY_BUILD_JOBS must be a number of jobs (1 or more), not '$jobs'" >&2
  exit 2
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KOLVARY_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
# Ninja reruns moc only when a header it already knows changes: a new Q_OBJECT header would be left
# out. Dropping the stamps makes every target's moc step look at its headers again (cheap when
# nothing changed).
rm -f "$build"/*_autogen/timestamp "$build"/tests/*_autogen/timestamp "$build"/bench/*_autogen/timestamp
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
