#!/usr/bin/env bash
# Installs what is missing, builds and starts Kolvary. On first use it sets up the home folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exe=${KOLVARY_BUILD_DIR:-$root/build}/kolvary
"$exe" --setup
exec "$exe" "$@"
