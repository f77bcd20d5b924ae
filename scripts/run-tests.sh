#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL server and runs every test (CTest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# shellcheck source=scripts/test-server-env.sh
. "$root/scripts/test-server-env.sh"
cd "${KOLVARY_BUILD_DIR:-$root/build}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
