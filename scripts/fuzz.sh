#!/usr/bin/env bash
# Runs every fuzz program of the fuzz build for a fixed time, all at once, from the committed seeds and
# regression inputs (tests/data/fuzz/<reader>/). New inputs go to a scratch corpus; an input that breaks
# a reader is kept in <build>/fuzz-artifacts/ and fails the run: add it to that reader's regressions/.
# Usage: scripts/fuzz.sh [seconds per reader, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${QUILLBEAT_BUILD_ROOT:-build}/fuzz
artifacts=$build/fuzz-artifacts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# Readers of JSON text (the speech pack's manifest among them) fuzz with JSON's tokens and JUCE's quote forms.
json_readers=" user-prefs project-state recorded-timeline cue-overrides release-record speech-pack "

pids=()
names=()
for program in "$build"/bin/quillbeat-fuzz-*; do
    name=${program##*/quillbeat-fuzz-}
    corpora=("$work/$name/corpus")
    for folder in seeds regressions; do
        [ -d "tests/data/fuzz/$name/$folder" ] && corpora+=("tests/data/fuzz/$name/$folder")
    done
    options=()
    [[ $json_readers == *" $name "* ]] && options+=(-dict=tests/data/fuzz/json.dict)
    mkdir -p "$work/$name/corpus" "$work/$name/home/tmp"
    # A HOME and TMPDIR of its own: the preferences reader writes its file there.
    HOME=$work/$name/home TMPDIR=$work/$name/home/tmp \
        "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
        "${options[@]}" "${corpora[@]}" >"$work/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz programs in $build/bin" >&2; exit 1; }

failed=0
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/${names[$i]}.log" | grep -o '[0-9]*$' || true)
        echo "fuzz ${names[$i]}: ${runs:-?} inputs, no fault"
    else
        failed=1
        echo "fuzz ${names[$i]}: FAILED" >&2
        tail -n 60 "$work/${names[$i]}.log" >&2
    fi
done
exit $failed
