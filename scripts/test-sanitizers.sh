#!/usr/bin/env bash
# Builds a second tree with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and runs
# the logic and window suites in it once; any finding fails its test. The fuzz target has its own
# sanitized build, and the reliability runs, slow as they are, run in the normal tree only.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${SANITIZE_BUILD_DIR:-$ROOT/build-asan}
BUILD_DIR="$BUILD_DIR" CMAKE_ARGS="-DMV_SANITIZE=address,undefined ${CMAKE_ARGS:-}" \
  "$ROOT/scripts/build.sh"
cd "$BUILD_DIR"
# Leaks are looked for too. No strict string checks: the X keyboard library that the real
# display tests load hands strndup buffers that are not terminated, as it may.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
# Leaks that system libraries make on their own are left to them.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Most tests wait on peers, displays and timers: twice as many as there are cores keep them busy.
ctest --output-on-failure --parallel "$((2 * $(nproc)))" --timeout 900 --label-exclude 'reliability|fuzz'
