#!/usr/bin/env bash
# Ardour 7, headless, as a user would load the plug-in: its VST3 scanner lists the bundle with the
# plug-in's identity, then ardour-session.lua runs a session with Quillbeat on a MIDI track.
# Usage: ardour-smoke.sh <Quillbeat.vst3>. Exits 77 (skipped) when ardour7-lua is not installed.
set -euo pipefail

bundle=$1
here=$(cd "$(dirname "$0")" && pwd)
lua=$(command -v ardour7-lua || true)
if [ -z "$lua" ]; then
    echo "SKIPPED: ardour7-lua is not installed (Debian package ardour; scripts/install-deps.sh installs it)"
    exit 77
fi
scanner=$(dirname "$(readlink -f "$lua")")/../lib/ardour7/ardour-vst3-scanner

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: Ardour's configuration and plug-in cache, and Quillbeat's breadcrumbs.
export HOME=$work/home
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/Quillbeat.vst3"

fail () {
    echo "FAILED: $1"
    shift
    for file in "$@"; do echo "--- $file"; cat "$file"; done
    exit 1
}

# The scanner writes the plug-in's cache entry, which the session then finds it by.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -v -f "$HOME/.vst3/Quillbeat.vst3" > "$work/scan.txt" 2>&1 ||
    fail "the VST3 scanner failed" "$work/scan.txt"
for expected in 'uid="ABCDEF019182FAEB516C62745162706C"' 'name="Quillbeat"' 'vendor="Veldmark"' \
    'category="Instrument|Synth"' 'version="2.5.0"' 'n_inputs="0"' 'n_outputs="2"' 'n_midi_inputs="1"' \
    'n_midi_outputs="1"'; do
    grep -qF "$expected" "$work/scan.txt" || fail "the scanner did not list $expected" "$work/scan.txt"
done

timeout 120 "$lua" "$here/ardour-session.lua" "$work/session" > "$work/session.txt" 2>&1 ||
    fail "the Ardour session did not run through" "$work/session.txt"
grep -qx "session rate 48000" "$work/session.txt" || fail "no 48 kHz session" "$work/session.txt"
grep -qx "track plugin Quillbeat ABCDEF019182FAEB516C62745162706C" "$work/session.txt" ||
    fail "Quillbeat is not on the track" "$work/session.txt"
rolled=$(sed -n 's/^rolled yes to \([0-9]*\)$/\1/p' "$work/session.txt")
[ -n "$rolled" ] && [ "$rolled" -ge 24000 ] || fail "the transport did not roll" "$work/session.txt"
grep -qx "stopped yes" "$work/session.txt" || fail "the transport did not stop" "$work/session.txt"
grep -qx "closed" "$work/session.txt" || fail "the session did not close" "$work/session.txt"

# Every processor Ardour made was destroyed, each in the whole order.
crumbs=$HOME/.config/Quillbeat/diagnostics/quillbeat-shutdown.log
[ -f "$crumbs" ] || fail "no breadcrumbs were written"
begins=$(grep -c ' processor-dtor-begin$' "$crumbs" || true)
ends=$(grep -c ' processor-dtor-end$' "$crumbs" || true)
[ "$begins" -ge 2 ] && [ "$begins" -eq "$ends" ] || fail "processors were not all destroyed" "$crumbs"
[ "$(tail -n 1 "$crumbs" | cut -d' ' -f2)" = processor-dtor-end ] || fail "the last processor did not finish" "$crumbs"

echo "Ardour scanned Quillbeat, rolled a session with it to sample $rolled and closed it"
