#!/usr/bin/env bash
# Fresh-machine main job: installs what is missing, builds everything, and renders the demo
# song's cue track with its report.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release

build=${QUILLBEAT_BUILD_ROOT:-build}/release
out=$build/demo
mkdir -p "$out"
"$build/bin/quillbeat-render" --midi resources/demo/demo-song.mid \
    --out "$out/demo-cues.wav" --report "$out/demo-report.json"
