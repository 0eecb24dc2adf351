#!/usr/bin/env bash
# cmake --install lays the deliverables out as they are built: the program in bin/ beside Resources/ with
# the speech pack, the plug-in bundle with its own pack under lib/vst3/.
# Usage: install-layout.sh <build folder>
set -euo pipefail

build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

status=0
for path in bin/Quillbeat Resources/speech.pak lib/vst3/Quillbeat.vst3/Contents/x86_64-linux/Quillbeat.so \
    lib/vst3/Quillbeat.vst3/Contents/Resources/speech.pak; do
    [ -f "$prefix/$path" ] || { echo "FAILED: $path is not installed"; status=1; }
done
[ -x "$prefix/bin/Quillbeat" ] || { echo "FAILED: bin/Quillbeat is not executable"; status=1; }
cmp -s "$prefix/Resources/speech.pak" "$prefix/lib/vst3/Quillbeat.vst3/Contents/Resources/speech.pak" ||
    { echo "FAILED: the two speech packs differ"; status=1; }
[ "$status" -eq 0 ] && echo "Installed bin/Quillbeat, Resources/speech.pak and lib/vst3/Quillbeat.vst3"
exit "$status"
