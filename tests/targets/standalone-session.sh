# shellcheck shell=bash disable=SC2154
# Steps of a session with the standalone program on a virtual display, sourced by the scenarios that drive
# it (bash, inside with-display.sh): a JACK server of its own, the program's window, screenshots, the pointer,
# and a session brought to generated cues by dropping a MIDI file from another program as a file manager does.
# Every wait is for a condition, bounded generously; a step that gives up returns 1.
# Before sourcing, set: shots (a folder for screenshots), probe (window-probe.py); the steps set pid, window,
# ox and oy.

# A JACK server with the dummy driver, which runs in real time without a sound card.
qb_start_jack () {
    export JACK_DEFAULT_SERVER=quillbeat-$1-$$
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$shots/jackd.txt" 2>&1 &
    qb_jack=$!
    for _ in $(seq 1 100); do jack_lsp > /dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

qb_stop_jack () {
    [ -n "${qb_jack:-}" ] || return 0
    kill "$qb_jack" 2> /dev/null
    wait "$qb_jack" 2> /dev/null
    qb_jack=
}

# The home folder's device setup a user would choose: JACK, its system ports, 48 kHz.
qb_write_device_settings () {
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
}

# Starts the program (its standard error into the log named) and waits for its window: sets pid and window.
# The automatic update check goes through a proxy on a closed local port: it reaches nobody.
qb_start_program () {
    local program=$1 log=$2
    https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= "$program" 2> "$log" &
    pid=$!
    window=
    for _ in $(seq 1 300); do
        window=$(xdotool search --name '^Quillbeat$' 2> /dev/null | head -n 1)
        [ -n "$window" ] && grep -q '\[app\] Quillbeat 2.5.0' "$log" && return 0
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

qb_shoot () { import -window "$window" -depth 8 "$shots/$1.ppm" 2> /dev/null; }
qb_shoot_screen () { import -window root -depth 8 "$shots/$1.ppm" 2> /dev/null; }
# The pixel of the editor at (x, y), the editor's corner at (ox, oy) in the window.
qb_at () { python3 "$probe" pixel "$shots/$1.ppm" $((ox + $2)) $((oy + $3)); }
# How many pixels of the editor's area differ between two shots (by more than QB_TOLERANCE levels, 0 unless
# set, in some channel).
qb_differ () {
    python3 "$probe" differ "$shots/$1.ppm" "$shots/$2.ppm" $((ox + $3)) $((oy + $4)) "$5" "$6" "${QB_TOLERANCE:-0}"
}
qb_click () {
    xdotool mousemove --window "$window" $((ox + $1)) $((oy + $2)) click 1
    sleep 0.3
}

# Waits until the Work page is painted in full at scale 1: sets ox and oy, the editor's corner in the window.
qb_await_work_page () {
    for _ in $(seq 1 100); do
        qb_shoot "$1"
        [ -s "$shots/$1.ppm" ] || { sleep 0.1; continue; }
        read -r ox oy < <(python3 "$probe" origin "$shots/$1.ppm" 540 620)
        python3 "$probe" layout "$shots/$1.ppm" "$ox" "$oy" 1 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Waits until the area of the editor differs from the shot named (or, with "same", matches it again).
qb_await_change () {
    local before=$1 x=$2 y=$3 w=$4 h=$5 want=${6:-differ}
    for _ in $(seq 1 ${QB_TRIES:-150}); do
        qb_shoot now
        local n
        n=$(qb_differ "$before" now "$x" "$y" "$w" "$h")
        if { [ "$want" = differ ] && [ "$n" -gt 0 ]; } || { [ "$want" = same ] && [ "$n" -eq 0 ]; }; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The program's windows on screen: its own and any dialog open over it.
qb_windows () { xdotool search --onlyvisible --pid "$pid" 2> /dev/null | wc -l; }
# The dialog open over the window: sets dialog, dialog_x, dialog_y, dialog_w and dialog_h (on screen).
qb_await_dialog () {
    dialog=
    for _ in $(seq 1 600); do
        dialog=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | grep -vx "$window" | tail -n 1)
        if [ -n "$dialog" ]; then
            eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/dialog_/')"
            dialog_x=$dialog_X dialog_y=$dialog_Y dialog_w=$dialog_WIDTH dialog_h=$dialog_HEIGHT
            [ "$dialog_w" -gt 1 ] && return 0
        fi
        sleep 0.1
    done
    return 1
}
qb_await_no_dialog () {
    for _ in $(seq 1 600); do [ "$(qb_windows)" -le 1 ] && return 0; sleep 0.1; done
    return 1
}
# A dialog's buttons sit in one row at its foot, 36 high and 8 above the bottom at scale 1: the cancel
# button on the left half, the confirming one on the right.
qb_press_dialog_button () {
    local side=$1 x
    [ "$side" = confirm ] && x=$((dialog_w * 3 / 4)) || x=$((dialog_w / 4))
    xdotool mousemove --window "$dialog" "$x" $((dialog_h - 8 - 18)) click 1
}

# A Standard MIDI file of one track: "bars numerator bpm" per section, in order.
qb_write_song () {
    local file=$1
    shift
    python3 - "$file" "$@" << 'PY'
import struct, sys

path, sections = sys.argv[1], [tuple(int(v) for v in s.split()) for s in sys.argv[2:]]
ticks = 480


def vlq(n):
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.insert(0, (n & 0x7F) | 0x80)
    return bytes(out)


events, delta = b"", 0
for bars, numerator, bpm in sections:
    events += vlq(delta) + bytes([0xFF, 0x58, 4, numerator, 2, 24, 8])
    events += vlq(0) + bytes([0xFF, 0x51, 3]) + (60_000_000 // bpm).to_bytes(3, "big")
    delta = bars * numerator * ticks
events += vlq(delta) + bytes([0xFF, 0x2F, 0])
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks))
    f.write(b"MTrk" + struct.pack(">I", len(events)) + events)
PY
}

# Our drag source, showing its window at the screen's top left: sets source and source_window.
qb_start_drag_source () {
    local tool=$1 file=$2
    "$tool" "$file" > "$shots/dragsource.txt" 2>&1 &
    source=$!
    source_window=
    for _ in $(seq 1 300); do
        source_window=$(xdotool search --onlyvisible --name '^Quillbeat drag source$' 2> /dev/null | head -n 1)
        [ -n "$source_window" ] && return 0
        kill -0 "$source" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

qb_stop_drag_source () {
    [ -n "${source:-}" ] || return 0
    kill "$source" 2> /dev/null
    wait "$source" 2> /dev/null
    source=
}

# Presses the drag source, moves onto the editor's point (x, y) and, once the editor shows what the drag does
# to its area (x0 y0 w h) against the shot named, shoots it as "over" and releases. Returns 1 when nothing
# showed, after releasing.
qb_drag_onto () {
    local x=$1 y=$2 before=$3 ax=$4 ay=$5 aw=$6 ah=$7 shown=1
    local start_drags
    start_drags=$(grep -c '^drag started$' "$shots/dragsource.txt")
    xdotool mousemove --window "$source_window" 80 80 mousedown 1
    for _ in $(seq 1 300); do
        [ "$(grep -c '^drag started$' "$shots/dragsource.txt")" -gt "$start_drags" ] && break
        sleep 0.05
    done
    # The source sends a position for each move once the target has answered the last: the pointer goes on
    # moving a little until the editor shows the drag.
    for step in $(seq 1 150); do
        xdotool mousemove --window "$window" $((ox + x + step % 2)) $((oy + y))
        qb_shoot over
        [ "$(qb_differ "$before" over "$ax" "$ay" "$aw" "$ah")" -gt 0 ] && { shown=0; break; }
        sleep 0.1
    done
    # The source drops only once it has the target's answer to a position; the pointer rests a moment, as a
    # hand does, and moves once more before the release.
    sleep 0.5
    xdotool mousemove --window "$window" $((ox + x)) $((oy + y + 1))
    sleep 0.5
    xdotool mouseup 1
    return $shown
}

# Editor points at scale 1 (540 x 620): where a drop lands, the big readout, the word "Bar " and the digits
# after it, the transport's play button, the waveform well and the page tabs.
qb_drop_point="270 300"
qb_veil_box="100 200 100 100"
qb_readout_box="136 118 270 64"
qb_bar_word_box="200 125 85 46"
qb_bar_digit_box="295 125 45 46"
qb_play_point="465 32"
qb_play_box="455 22 20 20"
qb_waveform_box="30 464 480 100"
qb_tabs_box="160 20 220 30"
qb_editor_box="0 0 540 620"

# Whether the shot shows the drop overlay's card: its outline, inset 24 at scale 1, in the skin's accent.
qb_drop_card_shown () {
    local r g b
    read -r r g b < <(qb_at "$1" 24 330)
    [ "$g" -gt $((r + 40)) ] && [ "$b" -gt $((r + 40)) ]
}

# From the Work page without a timeline (shot "work") to generated cues, by dropping the MIDI file from the
# drag source: the drop overlay, the notice (answered with Continue Import), the busy overlay behind it, the
# generation spinner and the revealed waveform, each reported by a line and a shot of its own ("over",
# "notice", "spinner", "ready"). Returns 1 at the first step that does not come.
qb_generate_by_drop () {
    local tool=$1 file=$2
    qb_start_drag_source "$tool" "$file" || return 1
    # shellcheck disable=SC2086
    qb_drag_onto $qb_drop_point work $qb_veil_box || return 1
    qb_drop_card_shown over && echo "drop overlay shown"
    qb_await_dialog || return 1
    qb_shoot_screen notice
    echo "notice: $dialog_w x $dialog_h"
    qb_shoot busy
    # shellcheck disable=SC2086
    [ "$(qb_differ work busy $qb_waveform_box)" -gt 0 ] && echo "busy overlay shown"
    qb_press_dialog_button confirm
    qb_await_no_dialog || return 1
    qb_await_generated
}

# After an adopted import: the spinner turns on the readout between two shots that both show the overlay's
# veil over the tabs, then the waveform is revealed and the whole editor settles.
qb_await_generated () {
    local spinner=1 previous=
    for step in $(seq 1 900); do
        qb_shoot "step$step"
        if [ -n "$previous" ]; then
            # shellcheck disable=SC2086
            if [ $spinner -ne 0 ] && [ "$(qb_differ "$previous" "step$step" $qb_readout_box)" -gt 0 ] &&
                [ "$(qb_differ work "$previous" $qb_tabs_box)" -gt 0 ] &&
                [ "$(qb_differ work "step$step" $qb_tabs_box)" -gt 0 ]; then
                spinner=0
                cp "$shots/step$step.ppm" "$shots/spinner.ppm"
                echo "generation spinner shown"
            fi
            # shellcheck disable=SC2086
            if [ "$(qb_differ work "step$step" $qb_waveform_box)" -gt 1000 ] &&
                [ "$(qb_differ "$previous" "step$step" $qb_editor_box)" -eq 0 ]; then
                cp "$shots/step$step.ppm" "$shots/ready.ppm"
                rm -f "$shots"/step*.ppm
                echo "waveform revealed"
                return $spinner
            fi
            rm -f "$shots/step$((step - 20)).ppm"
        fi
        previous=step$step
        sleep 0.05
    done
    return 1
}

# Waits until shots in a row agree in the editor's area (x y w h), QB_QUIET comparisons 0.2 s apart (3 unless
# set): no spinner turns and no sweep runs there any more, even on a machine that stalls the program a
# moment. The settled shot is kept under the name given.
qb_await_still () {
    local name=$1 x=$2 y=$3 w=$4 h=$5 quiet=0
    qb_shoot "$name"
    for _ in $(seq 1 ${QB_TRIES:-150}); do
        sleep 0.2
        qb_shoot still-next
        if [ "$(qb_differ "$name" still-next "$x" "$y" "$w" "$h")" -eq 0 ]; then
            quiet=$((quiet + 1))
            [ "$quiet" -ge "${QB_QUIET:-3}" ] && return 0
        else
            quiet=0
            mv "$shots/still-next.ppm" "$shots/$name.ppm"
        fi
    done
    return 1
}

# A drag by hand with the left button from the editor's point (x0, y0) to (x1, y1): pressed, moved there in
# the steps given, a moment at rest, released.
qb_drag_pointer () {
    local x0=$1 y0=$2 x1=$3 y1=$4 steps=${5:-10}
    xdotool mousemove --window "$window" $((ox + x0)) $((oy + y0))
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    for step in $(seq 1 "$steps"); do
        xdotool mousemove --window "$window" $((ox + x0 + (x1 - x0) * step / steps)) \
            $((oy + y0 + (y1 - y0) * step / steps))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    sleep 0.3
}

# The program's JACK output ports, one a line.
qb_output_ports () {
    jack_lsp -p 2> /dev/null | awk '/^[^ \t]/ { port = $0 } /properties:.*output/ { print port }' |
        grep -v '^system:'
}

# Records what the program's outputs carry for the seconds given into the WAV file named, in the
# background: sets recorder (its process). qb_await_recording waits until the file is complete.
qb_start_recording () {
    local file=$1 seconds=$2 ports
    mapfile -t ports < <(qb_output_ports)
    [ ${#ports[@]} -gt 0 ] || return 1
    jack_rec -f "$file" -d "$seconds" -b 16 "${ports[@]}" > "$shots/recorder.txt" 2>&1 &
    recorder=$!
}

qb_await_recording () {
    [ -n "${recorder:-}" ] || return 1
    wait "$recorder"
    local status=$?
    recorder=
    return $status
}

# What quillbeat-render makes of the song, in $work/expected.wav. A fresh instance speaks cues in its window's
# language, English here, while the render tool's default is Chinese.
qb_render_expected () {
    "$1" --midi "$2" --out "$work/expected.wav" --language en --sample-rate 48000 > "$work/render.txt" 2>&1 && return 0
    echo "FAILED: quillbeat-render"
    cat "$work/render.txt"
    exit 1
}

# Ends the scenario as failed, with its run's lines and the program's log, unless the run printed the line.
qb_expect () {
    grep -qx "$1" "$work/run.txt" && return 0
    echo "FAILED: $2"
    cat "$work/run.txt" "$work/stderr.txt"
    exit 1
}
