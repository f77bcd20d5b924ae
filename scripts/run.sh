#!/usr/bin/env bash
# Installs what is missing, builds and starts Kolvary. On first use it sets up the home folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Only the two programs: the tests, fuzzers and benchmarks are built by scripts/run-tests.sh.
"$root/scripts/build.sh" kolvary vestrel
exe=${KOLVARY_BUILD_DIR:-$root/build}/kolvary
"$exe" --setup
# On the first start the demo organisation gets its sample village; later starts leave it as it is.
home=${KOLVARY_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/kolvary}
[ -e "$home/Database/99999999/99999999.add" ] || "$exe" --demo-data 99999999
exec "$exe" "$@"
