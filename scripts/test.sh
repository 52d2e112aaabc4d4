#!/usr/bin/env bash
# Installs, builds and runs every test.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
cd "$BUILD_DIR"
# Most tests wait on peers, displays and timers: twice as many as there are cores keep them busy.
ctest --output-on-failure --parallel "$((2 * $(nproc)))" --timeout 600
