#!/usr/bin/env bash
# The standalone program as a user starts it, on a virtual X display with a JACK server of its own (the
# dummy driver, which runs in real time without a sound card): it shows its window and plays through JACK,
# writes its start-up log line, answers clicks on its tabs, follows a resize, and quits cleanly on SIGTERM,
# SIGINT and SIGHUP, with its state saved and the editor's and the processor's shut-down breadcrumbs in order.
# Usage: standalone-smoke.sh <Quillbeat program>. Exits 77 (skipped) when a client tool is not installed.
set -euo pipefail

program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool jackd jack_lsp import python3; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inside the virtual display: a JACK server, one start of the program on it and one signal per run; the
# SIGTERM run also drives the window. Every wait is for a condition, bounded generously.
cat > "$work/run-once.sh" << 'RUN'
#!/usr/bin/env bash
set -u
program=$1 signal=$2 log=$3 shots=$4 probe=$5
export JACK_DEFAULT_SERVER=quillbeat-smoke-$$
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$shots/jackd.txt" 2>&1 &
jack=$!
trap 'kill "$jack" 2> /dev/null; wait "$jack" 2> /dev/null' EXIT
for _ in $(seq 1 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 && echo "jack running"

# The window's automatic update check goes through a proxy on a closed local port: it reaches nobody.
https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= "$program" 2> "$log" &
pid=$!
window=
for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Quillbeat$' 2> /dev/null | head -n 1)
    grep -q '\[app\] Quillbeat 2.5.0 buildId=56 host=generic recordEngine=cubase-rec-deferred-v5$' "$log" &&
        [ -n "$window" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
[ -n "$window" ] && echo "window shown"
# The program's JACK client (JUCE names it JUCEJack), its outputs connected to the server's playback ports.
playing () { jack_lsp -c 2> /dev/null | grep -A1 '^JUCEJack:out_1$' | grep -q 'system:playback_1'; }
for _ in $(seq 1 200); do playing && break; sleep 0.1; done
playing && echo "playing through jack"

shoot () { import -window "$window" -depth 8 "$shots/$1.ppm" 2> /dev/null; }
# The pixel of the editor at (x, y), the editor's corner at (ox, oy) in the window.
at () { python3 "$probe" pixel "$shots/$1.ppm" $((ox + $2)) $((oy + $3)); }
click () {
    xdotool mousemove --window "$window" $((ox + $1)) $((oy + $2)) click 1
    sleep 0.3
}
# Waits until the area of the editor differs from the shot named, or gives up.
await_change () {
    local before=$1 x=$2 y=$3 w=$4 h=$5
    for _ in $(seq 1 100); do
        shoot now
        [ "$(python3 "$probe" differ "$shots/$before.ppm" "$shots/now.ppm" $((ox + x)) $((oy + y)) "$w" "$h")" -gt 0 ] &&
            return 0
        sleep 0.1
    done
    return 1
}

# Waits until a shot shows the Work page's layout at the scale, or gives up with the probe's last word.
# Given the editor's size, the editor's corner (ox, oy) is read from each shot first.
await_layout () {
    local name=$1 scale=$2
    for _ in $(seq 1 100); do
        shoot "$name"
        [ $# -gt 2 ] && read -r ox oy < <(python3 "$probe" origin "$shots/$name.ppm" "$3" "$4")
        python3 "$probe" layout "$shots/$name.ppm" "$ox" "$oy" "$scale" 2> "$shots/$name-layout.txt" && return 0
        sleep 0.1
    done
    cat "$shots/$name-layout.txt"
    return 1
}

if [ "$signal" = TERM ] && [ -n "$window" ]; then
    await_layout work 1 540 620 && echo "layout at 540 x 620"
    echo "editor at $ox $oy"
    display="$(at work 270 161)"

    # Settings shows its page over the display; Work brings the display back.
    click 340 34
    await_change work 200 120 140 80 && [ "$(at now 270 161)" != "$display" ] && echo "settings page shown"
    click 200 34
    for _ in $(seq 1 50); do shoot now; [ "$(at now 270 161)" = "$display" ] && break; sleep 0.1; done
    [ "$(at now 270 161)" = "$display" ] && echo "work page shown"

    # Fine-tune without a timeline: the page stays, and hovering its tab brings up its tip.
    xdotool mousemove --window "$window" $((ox + 30)) $((oy + 300))
    sleep 0.5
    shoot before-tip
    click 270 34
    shoot now
    [ "$(at now 270 161)" = "$display" ] && echo "fine-tune stays unavailable"
    # A tip comes up only once the pointer has moved on from where it pressed.
    xdotool mousemove --window "$window" $((ox + 274)) $((oy + 36))
    await_change before-tip 150 52 390 90 && echo "fine-tune tip shown"

    # The window at the largest size: the editor follows at scale 1.75.
    xdotool windowsize "$window" $((945 + 2 * ox)) $((1085 + oy + ox))
    await_layout large 1.75 && echo "layout at 945 x 1085"
fi

kill "-$signal" "$pid"
wait "$pid"
echo "exit status $?"
RUN
chmod +x "$work/run-once.sh"

editor_crumbs="editor-dtor-begin startup-cancel editor-before-lookandfeel editor-body-end waveform-dtor-begin \
waveform-dtor-end editor-members-done"
processor_crumbs="releaseResources-begin releaseResources-end processor-dtor-begin startup-cancel \
processor-before-previewStream-shutdown processor-before-stopThread processor-after-stopThread processor-dtor-end"
# The window's release first (the standalone stops its audio before it closes the window), then the processor's;
# the update check's own breadcrumbs come whenever its thread runs, and the Fine-tune page's are its own.
processor_crumbs=${processor_crumbs#releaseResources-begin releaseResources-end }
expected_crumbs="createEditor releaseResources-begin releaseResources-end $editor_crumbs $processor_crumbs"

for signal in TERM INT HUP; do
    export HOME=$work/home-$signal
    mkdir -p "$HOME/.config" "$work/shots-$signal"
    # The device setup a user would choose: JACK, its system ports.
    cat > "$HOME/.config/Quillbeat.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
SETTINGS
    QUILLBEAT_SCREEN=1920x1200x24 timeout 180 "$here/../gui/with-display.sh" "$work/run-once.sh" "$program" "$signal" \
        "$work/stderr-$signal.txt" "$work/shots-$signal" "$here/window-probe.py" > "$work/run-$signal.txt" 2>&1 || true
    show () { cat "$work/run-$signal.txt" "$work/stderr-$signal.txt"; }
    expect () {
        grep -qx "$1" "$work/run-$signal.txt" || { echo "FAILED: $2 (SIG$signal run)"; show; exit 1; }
    }

    expect "jack running" "no JACK server"
    expect "window shown" "no window"
    expect "playing through jack" "the program did not open its JACK device"
    if [ "$signal" = TERM ]; then
        expect "layout at 540 x 620" "the window's layout at 540 x 620"
        expect "settings page shown" "the Settings tab"
        expect "work page shown" "the Work tab"
        expect "fine-tune stays unavailable" "the Fine-tune tab without a timeline"
        expect "fine-tune tip shown" "the Fine-tune tab's tip"
        expect "layout at 945 x 1085" "the window's layout after a resize"
    fi
    expect "exit status 0" "unclean exit"
    # A device that stops and starts again while the program runs (JACK on a loaded machine) releases the
    # processor each time: one release is counted for each run of them.
    crumbs=$(cut -d' ' -f2 "$HOME/.config/Quillbeat/diagnostics/quillbeat-shutdown.log" |
        grep -Ev '^(finetune-dtor-|update-thread-|http-request-)' |
        tr '\n' ' ' | sed -E 's/(releaseResources-begin releaseResources-end )+/releaseResources-begin releaseResources-end /; s/ $//')
    [ "$crumbs" = "$(echo $expected_crumbs)" ] || {
        echo "FAILED: breadcrumbs after SIG$signal: $crumbs"
        show
        exit 1
    }
    grep -q 'filterState' "$HOME/.config/Quillbeat.settings" || {
        echo "FAILED: the state was not saved on SIG$signal"
        show
        exit 1
    }
done
echo "The standalone program showed its window on JACK, followed its tabs and a resize, and quit cleanly on SIGTERM, SIGINT and SIGHUP"
