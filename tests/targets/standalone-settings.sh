#!/usr/bin/env bash
# The standalone program's Settings page as a user drives it, on a virtual display with a JACK server of its
# own: the page opens, Debug Log shows its empty preview, Report Issue opens its form, sending it empty brings
# up the message that asks for a description and Escape closes it, and the licence link reaches the desktop's
# handler (a recording xdg-open first on PATH) with the built-in licence page. Screenshots show each step.
# Usage: standalone-settings.sh <Quillbeat program>. Exits 77 (skipped) when a client tool is not installed.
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
mkdir -p "$work/bin" "$work/shots"
# The desktop's handler, recording what it was asked to open.
cat > "$work/bin/xdg-open" << OPEN
#!/bin/sh
printf '%s\n' "\$*" >> "$work/opened.txt"
OPEN
chmod +x "$work/bin/xdg-open"

cat > "$work/run.sh" << 'RUN'
#!/usr/bin/env bash
set -u
program=$1 log=$2 shots=$3 probe=$4 opened=$5
export JACK_DEFAULT_SERVER=quillbeat-settings-$$
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$shots/jackd.txt" 2>&1 &
jack=$!
trap 'kill "$jack" 2> /dev/null; wait "$jack" 2> /dev/null' EXIT
for _ in $(seq 1 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done

# The automatic update check goes through a proxy on a closed local port: it reaches nobody.
https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= "$program" 2> "$log" &
pid=$!
window=
for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Quillbeat$' 2> /dev/null | head -n 1)
    [ -n "$window" ] && grep -q '\[app\] Quillbeat 2.5.0' "$log" && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
[ -n "$window" ] && echo "window shown"

shoot () { import -window "$window" -depth 8 "$shots/$1.ppm" 2> /dev/null; }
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
# The program's windows on screen: its own and any dialog open over it.
windows () { xdotool search --onlyvisible --pid "$pid" 2> /dev/null | wc -l; }
await_windows () {
    for _ in $(seq 1 100); do [ "$(windows)" -eq "$1" ] && return 0; sleep 0.1; done
    return 1
}

if [ -n "$window" ]; then
    # The Work page painted in full before anything is compared with it.
    for _ in $(seq 1 100); do
        shoot work
        read -r ox oy < <(python3 "$probe" origin "$shots/work.ppm" 540 620)
        python3 "$probe" layout "$shots/work.ppm" "$ox" "$oy" 1 2> /dev/null && break
        sleep 0.1
    done
    alone=$(windows)

    # Editor points at scale 1: the page starts at (12, 66); its column's rows are those of a page 516 wide.
    click 340 34
    await_change work 200 120 140 80 && echo "settings page shown"
    shoot settings

    # Debug Log: without a timeline the preview says it has no data yet, under the switch.
    click 39 446
    await_change settings 100 468 340 24 && echo "debug view shown"
    shoot debug

    # Report Issue opens its form above Debug Log: the instructions come up under its switch.
    click 39 406
    await_change debug 28 440 484 28 && echo "report form shown"
    shoot form

    # An empty description: into the text box, Tab to the form's button, Return.
    click 270 490
    xdotool key --window "$window" Tab Return
    await_windows $((alone + 1)) && echo "message shown"
    import -window root -depth 8 "$shots/message.ppm" 2> /dev/null
    # Escape goes to the window with the keyboard focus: the message gets it first, as a window manager gives it.
    # A loaded machine may map the message before it takes keys: the key is pressed again while it stays open.
    for _ in $(seq 1 5); do
        dialog=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | grep -vx "$window" | tail -n 1)
        [ -z "$dialog" ] && break
        xdotool windowfocus --sync "$dialog" 2> /dev/null
        xdotool key Escape
        for _ in $(seq 1 20); do [ "$(windows)" -eq "$alone" ] && break; sleep 0.1; done
        [ "$(windows)" -eq "$alone" ] && break
    done
    await_windows "$alone" && echo "message closed"

    # The licence link in the page's footer.
    click 270 578
    for _ in $(seq 1 100); do [ -s "$opened" ] && break; sleep 0.1; done
    [ -s "$opened" ] && echo "licence link opened"
fi

kill -TERM "$pid"
wait "$pid"
echo "exit status $?"
RUN
chmod +x "$work/run.sh"

export HOME=$work/home
mkdir -p "$HOME/.config"
cat > "$HOME/.config/Quillbeat.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
SETTINGS
unset QUILLBEAT_EULA_URL
PATH="$work/bin:$PATH" QUILLBEAT_SCREEN=1920x1200x24 timeout 180 "$here/../gui/with-display.sh" "$work/run.sh" \
    "$program" "$work/stderr.txt" "$work/shots" "$here/window-probe.py" "$work/opened.txt" > "$work/run.txt" 2>&1 || true

expect () {
    grep -qx "$1" "$work/run.txt" || { echo "FAILED: $2"; cat "$work/run.txt" "$work/stderr.txt"; exit 1; }
}
expect "window shown" "no window"
expect "settings page shown" "the Settings tab"
expect "debug view shown" "the Debug Log switch"
expect "report form shown" "the Report Issue switch"
expect "message shown" "no message for an empty report"
expect "message closed" "Escape did not close the message"
expect "licence link opened" "the licence link reached no handler"
expect "exit status 0" "unclean exit"
[ "$(cat "$work/opened.txt")" = "https://www.veldmark.com/qb/eula/" ] || {
    echo "FAILED: the licence link opened: $(cat "$work/opened.txt")"
    exit 1
}
echo "The Settings page showed its debug view and report form, asked for a description and opened the licence page"
