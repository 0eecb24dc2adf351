#!/usr/bin/env bash
# Fresh-machine test command: installs what is missing, then builds and runs every test in the optimised
# build, in the Debug build with AddressSanitizer, UndefinedBehaviorSanitizer and JUCE's assertions, and in
# the ThreadSanitizer build, and runs every fuzz program for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
root=${QUILLBEAT_BUILD_ROOT:-build}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/support/tsan.supp}

for config in release debug tsan; do
    start=$(date +%s)
    scripts/build.sh "$config"
    ctest --test-dir "$root/$config" --output-on-failure --parallel "$(nproc)"
    echo "== $config: $(( $(date +%s) - start )) s"
done

start=$(date +%s)
scripts/build.sh fuzz
scripts/fuzz.sh "${QUILLBEAT_FUZZ_SECONDS:-60}"
echo "== fuzz: $(( $(date +%s) - start )) s"
