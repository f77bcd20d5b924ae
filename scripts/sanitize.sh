#!/usr/bin/env bash
# Builds the test programs of the connection, the lists, the locks and the windows with a sanitizer
# into a build folder of their own (build-tsan or build-asan; build/ is left alone), runs their tests on
# both engines against a private PostgreSQL server, as scripts/run-tests.sh does, and sums up what the
# sanitizer reported, in the project's own code and elsewhere.
#
#   scripts/sanitize.sh thread|address [ctest arguments...]
#
# KOLVARY_SANITIZE_TESTS names the test programs' folders (default: data ui records leases session
# shell); KOLVARY_SANITIZE_BUILD_DIR the build folder; KOLVARY_BUILD_JOBS the compilers run at once.
# The reports are kept in the build folder's sanitizer-logs/ (one file per process).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
shift || true
case "$mode" in
thread)
  # -O1 keeps the instrumented programs fast enough; the stacks stay exact with frame pointers.
  flags="-fsanitize=thread -fno-omit-frame-pointer" opt="-O1 -g"
  build=${KOLVARY_SANITIZE_BUILD_DIR:-$root/build-tsan} ;;
address)
  # Recoverable, so that one run reports every error rather than stopping at the first; unoptimised
  # with line tables only, which builds fastest and loses none of the checks.
  flags="-fsanitize=address -fsanitize-recover=address -fno-omit-frame-pointer" opt="-O0 -g1"
  build=${KOLVARY_SANITIZE_BUILD_DIR:-$root/build-asan} ;;
*) echo "usage: $0 thread|address [ctest arguments...]" >&2; exit 2 ;;
esac
folders=${KOLVARY_SANITIZE_TESTS:-data ui records leases session shell}

"$root/scripts/install-deps.sh"
# The flags go into the folder's cache; scripts/build.sh configures it again and keeps them. gcc builds
# it (Debian 12's clang 14 lacks parts of C++20 the sources use). The build type is this script's own,
# whatever KOLVARY_BUILD_TYPE says for the other builds (CI sets Release): the summary tells whose code
# made a report by the frames' files and lines, which only the line tables give.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$mode" -DKOLVARY_TEST_TIMEOUT=1800 -DKOLVARY_TSAN_QT_SYNC=$([ "$mode" = thread ] && echo ON || echo OFF) >/dev/null
targets=()
for f in $folders; do
  targets+=("test_$f")
  # The main window's tests start the program too, as the clerk does.
  [ "$f" = shell ] && targets+=(kolvary)
done
KOLVARY_BUILD_DIR=$build KOLVARY_BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" "${targets[@]}"
for t in "${targets[@]}"; do
  program=$(find "$build" -name "$t" -type f -perm -u+x -print -quit)
  if ! readelf --sections --wide "$program" | grep -q '\.debug_line'; then
    echo "$program has no line tables: the sanitizer's reports could not be placed in the sources" >&2
    exit 1
  fi
done

logs=$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
# shellcheck source=scripts/test-server-env.sh
. "$root/scripts/test-server-env.sh"

# Every report is written to a file of its own process and the run goes on; a program with a report
# ends with a failure, so ctest names the tests concerned. The longest history keeps the stack of an
# access further back (a report without it cannot say whose code made that access).
# What Qt, glib and libpq do inside is not seen (they come uninstrumented): scripts/tsan.supp says how
# their calls into the C library are taken, tests/support/TsanQtSync.cpp tells the hand-overs Qt makes
# between the project's own accesses.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=7 log_path=$logs/tsan \
suppressions=$root/scripts/tsan.supp"
export ASAN_OPTIONS="halt_on_error=0 detect_leaks=1 log_path=$logs/asan check_initialization_order=1 \
strict_init_order=1 detect_stack_use_after_return=1 suppressions=$root/scripts/asan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp print_suppressions=0"

regex="^($(echo $folders | tr ' ' '|'))\."
cd "$build"
status=0
# Instrumented programs are several times slower and larger: fewer at once, and more time each (above).
ctest --output-on-failure --parallel "${KOLVARY_SANITIZE_PARALLEL:-4}" -R "$regex" "$@" || status=$?

# The summary ends with status 1 when it cannot tell whose code made a report.
"$root/scripts/sanitizer-summary.py" "$logs" "$root" "$build" "$mode" || status=$?
exit $status
