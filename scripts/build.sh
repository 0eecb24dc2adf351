#!/usr/bin/env bash
# Configures and builds one configuration: release (optimised) or sanitize (ASan + UBSan).
# Usage: scripts/build.sh release|sanitize [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
shift || true
case "$config" in
    release)  flags=(-DCMAKE_BUILD_TYPE=Release) ;;
    sanitize) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBEAT_SANITIZE=ON) ;;
    *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac

launcher=()
# Paths below the repository's parent are hashed relative, so build folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")}
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

build_dir=${QUILLBEAT_BUILD_ROOT:-build}/$config
cmake -S . -B "$build_dir" -G Ninja "${flags[@]}" "${launcher[@]}"
# Several build folders on one machine (QUILLBEAT_BUILD_ROOT set) share it: at most two build at once,
# each with half the cores, so memory holds.
jobs=$(nproc)
shared=
if [ -n "${QUILLBEAT_BUILD_ROOT:-}" ] && command -v flock >/dev/null; then
    jobs=$(( (jobs + 1) / 2 ))
    shared=$(dirname "$QUILLBEAT_BUILD_ROOT")/.quillbeat-build
fi
args=(--build "$build_dir" --parallel "$jobs")
[ $# -gt 0 ] && args+=(--target "$@")
if [ -z "$shared" ]; then
    exec cmake "${args[@]}"
fi
rc=0
flock -n -E 200 "$shared-a.lock" cmake "${args[@]}" || rc=$?
[ "$rc" -eq 200 ] || exit "$rc"
exec flock "$shared-b.lock" cmake "${args[@]}"
