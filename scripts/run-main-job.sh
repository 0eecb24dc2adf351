#!/usr/bin/env bash
# Fresh-machine main job: installs what is missing, builds everything, renders the demo song's cue
# track with its report, and says where the plug-in bundle and the standalone program were built.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release

build=${QUILLBEAT_BUILD_ROOT:-build}/release
out=$build/demo
mkdir -p "$out"
"$build/bin/quillbeat-render" --midi resources/demo/demo-song.mid \
    --out "$out/demo-cues.wav" --report "$out/demo-report.json"
echo "Plug-in bundle:     $(realpath "$build/lib/vst3/Quillbeat.vst3")"
echo "Standalone program: $(realpath "$build/bin/Quillbeat")"
