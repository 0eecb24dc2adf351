#!/usr/bin/env bash
# Configures and builds one configuration into build/<configuration>:
#   release  optimised, a warning in our own code an error; tests, tools and benchmarks
#   debug    Debug with AddressSanitizer and UndefinedBehaviorSanitizer, JUCE's assertions and leak detector
#   tsan     optimised with debug information and ThreadSanitizer
#   fuzz     clang, optimised with debug information, AddressSanitizer, UndefinedBehaviorSanitizer and
#            libFuzzer: only the fuzz programs
# Usage: scripts/build.sh release|debug|tsan|fuzz [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
shift || true
case "$config" in
    # The optimised build also fails on a warning in our own code.
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DQUILLBEAT_SANITIZE= -DQUILLBEAT_SPEECH_PACK_SOURCE=
                    -DQUILLBEAT_WERROR=ON) ;;
    # -O1 keeps the speech tests fast enough without hiding what the sanitizers look for.
    debug)   flags=(-DCMAKE_BUILD_TYPE=Debug -DQUILLBEAT_SANITIZE=address -DQUILLBEAT_BUILD_BENCH=OFF
                    "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1") ;;
    tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBEAT_SANITIZE=thread -DQUILLBEAT_BUILD_BENCH=OFF) ;;
    fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBEAT_SANITIZE=fuzzer -DQUILLBEAT_BUILD_BENCH=OFF
                    -DQUILLBEAT_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                    -DQUILLBEAT_SPEECH_PACK_SOURCE=)
             [ $# -gt 0 ] || set -- quillbeat_fuzzers ;;
    *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac

build_root=${QUILLBEAT_BUILD_ROOT:-build}
# The sanitizer builds take the speech pack of the optimised build, brought up to date first; the fuzz
# programs need none.
if [ "$config" = debug ] || [ "$config" = tsan ]; then
    "$0" release quillbeat_speech_pack
    flags+=("-DQUILLBEAT_SPEECH_PACK_SOURCE=$(realpath -m "$build_root/release/Resources/speech.pak")")
fi

launcher=()
# Paths below the repository's parent are hashed relative, so build folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")}
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build_dir=$build_root/$config
cmake -S . -B "$build_dir" -G Ninja "${flags[@]}" "${launcher[@]}"
# Several build folders on one machine (QUILLBEAT_BUILD_ROOT set) share it: at most
# QUILLBEAT_BUILD_SLOTS (2) build at once, each with its share of the cores, so memory holds.
slots=${QUILLBEAT_BUILD_SLOTS:-2}
jobs=$(nproc)
shared=
if [ -n "${QUILLBEAT_BUILD_ROOT:-}" ] && command -v flock >/dev/null; then
    jobs=$(( (jobs + slots - 1) / slots ))
    shared=$(dirname "$QUILLBEAT_BUILD_ROOT")/.quillbeat-build
fi
args=(--build "$build_dir" --parallel "$jobs")
[ $# -gt 0 ] && args+=(--target "$@")
if [ -z "$shared" ]; then
    exec cmake "${args[@]}"
fi
# Take the first free slot; when none is free, wait for the last one.
for slot in $(seq 1 $(( slots - 1 ))); do
    rc=0
    flock -n -E 200 "$shared-$slot.lock" cmake "${args[@]}" || rc=$?
    [ "$rc" -eq 200 ] || exit "$rc"
done
exec flock "$shared-$slots.lock" cmake "${args[@]}"
