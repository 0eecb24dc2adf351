#!/usr/bin/env bash
# Fresh-machine test command: installs what is missing, then builds and runs every
# test in the optimised build and in the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for config in release sanitize; do
    scripts/build.sh "$config"
    ctest --test-dir "${QUILLBEAT_BUILD_ROOT:-build}/$config" --output-on-failure --parallel "$(nproc)"
done
