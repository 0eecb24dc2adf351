#!/usr/bin/env bash
# A rendered cue track dragged out of the standalone program's waveform onto another program's window, as a
# user drags it into a host: the program reopens a saved project (a recorded 8-bar timeline), Generate renders
# it, and xdotool drags from the waveform onto quillbeat-droptarget, which records the paths it receives over
# XDND. The drop must carry exactly the drag copy: drag_<base>_male_t<mtime>.wav in the user's own drag folder
# under XDG_CACHE_HOME, with the rendered file's bytes, and the rendered file itself untouched.
# Usage: standalone-drag-out.sh <Quillbeat program> <quillbeat-droptarget program>. Exits 77 (skipped) when a
# client tool is not installed.
set -euo pipefail

program=$1
droptarget=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool jackd jack_lsp import python3; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap '[ -n "${QUILLBEAT_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/shots"

cat > "$work/run.sh" << 'RUN'
#!/usr/bin/env bash
set -u
program=$1 droptarget=$2 log=$3 shots=$4 probe=$5 received=$6 documents=$7 helpers=$8
# shellcheck source=standalone-session.sh
source "$helpers"
target=
trap 'kill $target 2> /dev/null; wait $target 2> /dev/null; qb_stop_jack' EXIT
qb_start_jack drag-out

# The drop target, beside the middle of the screen where the program's window opens.
"$droptarget" "$received" "Quillbeat drop target" 2> "$shots/droptarget.txt" &
target=$!
target_window=
for _ in $(seq 1 300); do
    target_window=$(xdotool search --name '^Quillbeat drop target$' 2> /dev/null | head -n 1)
    [ -n "$target_window" ] && grep -qx ready "$shots/droptarget.txt" && break
    kill -0 "$target" 2> /dev/null || break
    sleep 0.1
done
[ -n "$target_window" ] && echo "drop target shown"
xdotool windowmove --sync "$target_window" 1500 300 2> /dev/null || xdotool windowmove "$target_window" 1500 300

qb_start_program "$program" "$log" && echo "window shown"

differs () { [ "$(qb_differ "$@")" -gt 0 ]; } # shot1 shot2 x y w h, in editor points
rendered () { find "$documents" -name '*.wav' ! -name '.*' -type f 2> /dev/null | head -n 1; }

# Editor points at scale 1 (540 x 620): Generate at (155, 382, 230, 58), the waveform at (28, 462, 484, 112).
wave_x=28 wave_y=462 wave_w=484 wave_h=112
if [ -n "$window" ] && [ -n "$target_window" ]; then
    qb_await_work_page work
    # The saved project's timeline is restored once the program has started: Generate waits for it.
    for _ in $(seq 1 300); do grep -q 'Loaded recording data from project' "$log" 2> /dev/null && break; sleep 0.1; done
    xdotool mousemove --window "$window" $((ox + 270)) $((oy + 411)) click 1

    # The render lands in the project's cue slot; then the waveform sweeps in and settles.
    for _ in $(seq 1 1200); do [ -n "$(rendered)" ] && break; sleep 0.1; done
    source=$(rendered)
    [ -n "$source" ] && echo "rendered"
    settled=0
    for _ in $(seq 1 600); do
        qb_shoot a
        sleep 0.3
        qb_shoot b
        if differs work b $wave_x $wave_y $wave_w $wave_h && ! differs a b 0 0 540 620; then
            settled=1
            break
        fi
    done
    [ "$settled" = 1 ] && echo "waveform shown"
    qb_shoot waveform

    # The drag: pressed in the waveform, moved past its 7-point threshold, then over the drop target
    # (its position read back, as no window manager places it) and released there once the target has
    # seen the drag enter. A loaded machine may lose the target's answer before the release; the drag is
    # then made again, at most five times.
    eval "$(xdotool getwindowgeometry --shell "$target_window")"
    tx=$((X + WIDTH / 2)) ty=$((Y + HEIGHT / 2))
    for attempt in $(seq 1 5); do
        entered=$(grep -c '^drag entered$' "$shots/droptarget.txt")
        xdotool mousemove --window "$window" $((ox + 270)) $((oy + 518))
        sleep 0.2
        xdotool mousedown 1
        for step in 1 2 3 4; do
            xdotool mousemove --window "$window" $((ox + 270 + 6 * step)) $((oy + 518))
            sleep 0.1
        done
        for step in 1 2 3 4 5; do
            xdotool mousemove $((tx - 50 + 10 * step)) "$ty"
            sleep 0.2
        done
        for wiggle in $(seq 1 100); do
            [ "$(grep -c '^drag entered$' "$shots/droptarget.txt")" -gt "$entered" ] && break
            xdotool mousemove "$tx" $((ty + wiggle % 2))
            sleep 0.1
        done
        xdotool mousemove "$tx" "$ty"
        sleep 0.5
        xdotool mouseup 1
        for _ in $(seq 1 100); do [ -s "$received" ] && break; sleep 0.1; done
        [ -s "$received" ] && { echo "dropped on attempt $attempt"; break; }
    done
    [ -s "$received" ] && echo "drop received"
    qb_shoot_screen dropped
    echo "source $source"
fi

kill -TERM "$pid"
wait "$pid"
echo "exit status $?"
RUN
chmod +x "$work/run.sh"

export HOME=$work/home XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME/.config" "$XDG_CACHE_HOME"
# The project as the program saved it: JACK's system ports and a recorded timeline of 8 bars of 4/4 at
# 120 BPM and 48 kHz (a bar is 96,000 samples), in the framework's own base-64 form of the state.
state='{"recording":{"version":1,"sampleRate":48000.0,"totalSamples":768000,"analysisStartSample":0,"analysisStartBar":1,"totalBars":8,"barEventCount":8,"recordedAtMs":1767225600000,"tempoChanges":[{"bar":1,"bpm":120.0,"announceBpm":120.0}],"timeSigChanges":[{"bar":1,"num":4,"den":4}],"barSampleMap":[[1,0],[2,96000],[3,192000],[4,288000],[5,384000],[6,480000],[7,576000],[8,672000]]}}'
filter_state=$(python3 - "$state" << 'PY'
import sys
data = sys.argv[1].encode()
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(data, "little")
chars = ((len(data) * 8) + 5) // 6
print(f"{len(data)}." + "".join(table[(bits >> (6 * i)) & 63] for i in range(chars)))
PY
)
cat > "$HOME/.config/Quillbeat.settings" << SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="filterState" val="$filter_state"/>
</PROPERTIES>
SETTINGS

QUILLBEAT_SCREEN=1920x1200x24 timeout 240 "$here/../gui/with-display.sh" "$work/run.sh" "$program" "$droptarget" \
    "$work/stderr.txt" "$work/shots" "$here/window-probe.py" "$work/received.txt" "$HOME/Documents" \
    "$here/standalone-session.sh" \
    > "$work/run.txt" 2>&1 || true

show () { cat "$work/run.txt" "$work/stderr.txt" "$work/shots/droptarget.txt"; }
expect () {
    grep -qx "$1" "$work/run.txt" || { echo "FAILED: $2"; show; exit 1; }
}
expect "drop target shown" "the drop target showed no window"
expect "window shown" "no window"
expect "rendered" "Generate rendered no cue track"
expect "waveform shown" "the waveform did not show the render"
expect "drop received" "the drop target received nothing"
expect "exit status 0" "unclean exit"

source=$(sed -n 's/^source //p' "$work/run.txt")
base=$(basename "$source" .wav)
copy="$XDG_CACHE_HOME/Quillbeat/drag/drag_${base}_male_t$(($(stat -c %Y "$source") * 1000)).wav"
# Every drop made (a repeated drag reuses the copy's name) carries exactly the copy's path.
if [ "$(sort -u "$work/received.txt")" != "$copy" ]; then
    echo "FAILED: the drop carried"
    cat "$work/received.txt"
    echo "instead of $copy"
    show
    exit 1
fi
cmp -s "$source" "$copy" || { echo "FAILED: the copy differs from the rendered file $source"; exit 1; }
[ "$(stat -c %a "$XDG_CACHE_HOME/Quillbeat/drag")" = 700 ] || {
    echo "FAILED: the drag folder is not the user's own: $(stat -c %a "$XDG_CACHE_HOME/Quillbeat/drag")"
    exit 1
}
echo "The rendered cue track dragged out of the waveform reached the drop target as $(basename "$copy")"
