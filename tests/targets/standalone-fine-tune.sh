#!/usr/bin/env bash
# The Fine-tune page of the standalone program, as a user works it on a virtual display with a JACK server of
# its own, after a MIDI file dropped from another program became the timeline and its cue track: the page
# shows a lane per bar with its cue blocks; a block dragged along its lane moves and its bar shows "Edited";
# M mutes it (drawn faded, struck through); a bar's audition zone turns to the stop square while the bar
# plays out of the program's JACK outputs, and back after. Generate then renders the edits: the muted bar is
# silent. Reset all, confirmed, brings the lanes back as they were and the next render is, sample for sample,
# quillbeat-render's; a second Reset all with nothing to reset keeps that track.
# Usage: standalone-fine-tune.sh <Quillbeat program> <quillbeat-render> <quillbeat-dragsource>.
# Exits 77 (skipped) when a client tool is not installed.
set -euo pipefail

program=$1 render=$2 dragsource=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool jackd jack_lsp jack_rec import python3; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
# QB_KEEP=1 keeps the screenshots and logs for a look afterwards.
if [ -n "${QB_KEEP:-}" ]; then echo "keeping $work"; else trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/shots"
export HOME=$work/home

cat > "$work/run.sh" << 'RUN'
#!/usr/bin/env bash
set -u
program=$1 dragsource=$2 song=$3 log=$4 shots=$5 probe=$6 helpers=$7
# shellcheck source=standalone-session.sh
source "$helpers"
qb_start_jack fine-tune && echo "jack running"
trap '[ -n "${recorder:-}" ] && kill "$recorder"; qb_stop_drag_source; qb_stop_jack' EXIT
qb_start_program "$program" "$log" && echo "window shown"
qb_await_work_page work && echo "work page shown"

# Editor points at scale 1 (540 x 620). The page tabs and Generate on the Work page; the Fine-tune page
# lies at (22, 66), 496 x 542: its header 34 high with Reset all at its right end, the list of lanes 4 below
# it down to the inspector. A lane row is 78 high and, with the list's scroll bar of 8 shown, 488 wide;
# inside a row the bar's lane runs from x 18 to 470 and y 27 to 72 (no note above it), its blocks 3 inside
# it (y 30 to 69), and the header's audition zone is x 54 to 76, y 6 to 24. The list and its rows start at x 22.
work_tab="200 34"
fine_tune_tab="270 34"
generate_point="270 411"
reset_all_point="491 83"
rest_point="280 83"
list_box="22 104 496 392"
row_top () { echo $((104 + 78 * $1)); }
lane_x=40 lane_w=452
# The blocks of the lane of the row given in the shot named, "X0 X1" a line, read above their texts.
blocks_of () { python3 "$probe" runs "$shots/$1.ppm" $((ox + lane_x)) $((oy + $(row_top "$2") + 35)) $lane_w \
    $((ox + lane_x + 5)) $((oy + $(row_top "$2") + 28)); }
rest () { xdotool mousemove --window "$window" $((ox + ${rest_point% *})) $((oy + ${rest_point#* })); sleep 0.3; }
tracks () { find "$HOME/Documents/Quillbeat" -name '*.wav' ! -name '.*' -type f 2> /dev/null | sort; }
# Generate on the Work page, then the track it renders, kept under the name given once the page settles.
generate_track () {
    local found
    # shellcheck disable=SC2086
    qb_click $work_tab
    # shellcheck disable=SC2086
    qb_click $generate_point
    for _ in $(seq 1 1200); do
        found=$(tracks | head -n 1)
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$found" ] || return 1
    rest
    # shellcheck disable=SC2086
    QB_TRIES=300 qb_await_still "$1" $qb_editor_box || return 1
    cp "$found" "$shots/$1.wav"
}

if qb_generate_by_drop "$dragsource" "$song"; then
    [ -n "$(tracks)" ] && echo "first track rendered"

    # shellcheck disable=SC2086
    qb_click $fine_tune_tab
    rest
    # The analysis rows come after the page: it is settled once nothing moves in the list for a moment.
    # shellcheck disable=SC2086
    QB_TRIES=300 qb_await_change ready $list_box && QB_TRIES=300 qb_await_still lanes $list_box &&
        echo "fine-tune page settled"
    shown=0
    for row in 1 2 3 4; do
        [ -n "$(blocks_of lanes "$row")" ] && shown=$((shown + 1))
    done
    [ "$shown" -eq 4 ] && echo "lanes with blocks shown"
    echo "bar 2 blocks: $(blocks_of lanes 1 | tr '\n' ' ')"

    # The bar cue of bar 2, pressed in its middle and dragged a beat to the right in small steps.
    read -r b0 b1 < <(blocks_of lanes 1 | head -n 1)
    bar2=$(row_top 1)
    if [ -n "${b0:-}" ]; then
        press_x=$(((b0 + b1) / 2 - ox)) press_y=$((bar2 + 49))
        qb_drag_pointer "$press_x" "$press_y" $((press_x + lane_w / 4)) "$press_y" 12
        rest
        # shellcheck disable=SC2086
        QB_TRIES=300 qb_await_change lanes 22 "$bar2" 496 78 && QB_TRIES=300 qb_await_still dragged $list_box
        read -r d0 d1 < <(blocks_of dragged 1 | head -n 1)
        echo "bar 2 dragged: ${d0:-} ${d1:-}"
        [ -n "${d0:-}" ] && [ "$d0" -gt $((b0 + 20)) ] && echo "block moved"
        # The "Edited" pill, left of the bar's reset, 2 by 3 inside its zone of 34.
        [ "$(qb_differ lanes dragged 436 $((bar2 + 9)) 30 12)" -gt 0 ] && echo "edited pill shown"

        # M mutes the selected block: its fill stands out from the lane 0.4 as much, a line strikes it.
        xdotool key m
        # shellcheck disable=SC2086
        QB_TRIES=300 qb_await_change dragged 22 "$bar2" 496 78 && QB_TRIES=300 qb_await_still muted $list_box
        mid=$(((d0 + d1) / 2))
        fade=$(python3 "$probe" fade "$shots/dragged.ppm" "$shots/muted.ppm" "$mid" $((oy + bar2 + 35)) \
            $((ox + lane_x + 5)) $((oy + bar2 + 28)))
        echo "muted fill fades to $fade"
        python3 -c "import sys; sys.exit(not 0.3 <= float(sys.argv[1]) <= 0.5)" "$fade" && echo "block faded"
        strike=$((d1 - 6))
        qb_pair () { python3 "$probe" pixel "$shots/$1.ppm" "$strike" $((oy + bar2 + $2)); }
        [ "$(qb_pair dragged 49)" = "$(qb_pair dragged 38)" ] && [ "$(qb_pair muted 49)" != "$(qb_pair muted 38)" ] &&
            echo "block struck through"
    fi

    # Bar 3 (not muted) auditioned: its zone shows the stop square while it plays, then the triangle again.
    # A square fills the corner a triangle leaves empty (x 69, y 12 of the row); both fill (61, 12). The
    # row starts at x 22.
    bar3=$(row_top 2)
    square () {
        local corner inside around
        corner=$(qb_at "$1" 91 $((bar3 + 12)))
        inside=$(qb_at "$1" 83 $((bar3 + 12)))
        around=$(qb_at "$1" 91 $((bar3 + 7)))
        [ "$corner" = "$inside" ] && [ "$corner" != "$around" ]
    }
    square muted || echo "audition triangle shown"
    qb_start_recording "$shots/output.wav" 30 && echo "recording"
    sleep 1
    qb_click 87 $((bar3 + 15))
    rest
    for _ in $(seq 1 600); do
        qb_shoot audition
        square audition && { cp "$shots/audition.ppm" "$shots/auditioning.ppm"; echo "stop square shown"; break; }
        sleep 0.1
    done
    for _ in $(seq 1 600); do
        qb_shoot audition
        square audition || break
        sleep 0.1
    done
    square audition || [ "$(qb_differ muted audition 76 $((bar3 + 6)) 22 18)" -ne 0 ] || echo "triangle back"
    qb_await_recording && echo "recorded"

    # An edit withdraws the rendered track; Generate renders the edits: the muted bar speaks nothing.
    [ -z "$(tracks)" ] && echo "edit withdrew the track"
    generate_track edited && echo "edited track rendered"

    # Reset all asks first; confirmed, it brings back the lanes as they were before the edits.
    # shellcheck disable=SC2086
    qb_click $fine_tune_tab
    # shellcheck disable=SC2086
    qb_click $reset_all_point
    if qb_await_dialog; then
        qb_shoot_screen reset-question
        echo "reset question: $dialog_w x $dialog_h"
        qb_press_dialog_button confirm
        qb_await_no_dialog && echo "reset question closed"
    fi
    rest
    # A lane repainted since shows its rounded corners' edge pixels a level or two apart: the comparison
    # lets 4 levels pass, far below what a moved or faded block changes.
    # shellcheck disable=SC2086
    QB_TOLERANCE=4 QB_TRIES=600 qb_await_change lanes $list_box same && echo "lanes back as before"

    # The overrides are gone from the session: the next render is the unedited track. A Reset all with
    # nothing to reset then keeps it, and the waveform with it.
    generate_track reset && echo "reset track rendered"
    # shellcheck disable=SC2086
    qb_click $fine_tune_tab
    # shellcheck disable=SC2086
    qb_click $reset_all_point
    if qb_await_dialog; then
        qb_press_dialog_button confirm
        qb_await_no_dialog && echo "second reset question closed"
    fi
    rest
    # shellcheck disable=SC2086
    QB_TRIES=300 qb_await_still after-reset $list_box &&
        [ "$(QB_TOLERANCE=4 qb_differ lanes after-reset $list_box)" -eq 0 ] &&
        echo "lanes unchanged by the second reset"
    track=$(tracks | head -n 1)
    [ -n "$track" ] && cmp -s "$track" "$shots/reset.wav" && echo "track kept"
    # shellcheck disable=SC2086
    qb_click $work_tab
    rest
    # shellcheck disable=SC2086
    for _ in $(seq 1 300); do
        qb_shoot now
        # shellcheck disable=SC2086
        [ "$(qb_differ work now $qb_waveform_box)" -gt 1000 ] && { echo "waveform kept"; break; }
        sleep 0.1
    done
fi

kill -TERM "$pid"
wait "$pid"
echo "exit status $?"
RUN
chmod +x "$work/run.sh"

# A song of 20 bars in three sections: its meter and its tempo change twice.
# shellcheck source=standalone-session.sh
source "$here/standalone-session.sh"
song="$work/Fine Song.mid"
qb_write_song "$song" "8 4 120" "4 3 90" "8 4 140"
qb_write_device_settings
qb_render_expected "$render" "$song"

QUILLBEAT_SCREEN=1920x1200x24 timeout 400 "$here/../gui/with-display.sh" "$work/run.sh" "$program" "$dragsource" \
    "$song" "$work/stderr.txt" "$work/shots" "$here/window-probe.py" "$here/standalone-session.sh" \
    > "$work/run.txt" 2>&1 || true

qb_expect "jack running" "no JACK server"
qb_expect "window shown" "no window"
qb_expect "work page shown" "the Work page"
qb_expect "waveform revealed" "the dropped MIDI file was not generated"
qb_expect "first track rendered" "no cue track after the drop"
qb_expect "fine-tune page settled" "the Fine-tune page did not settle"
qb_expect "lanes with blocks shown" "bars 2 to 5 show no cue blocks on their lanes"
qb_expect "block moved" "the dragged block did not move along its lane"
qb_expect "edited pill shown" "the dragged block's bar does not show \"Edited\""
qb_expect "block faded" "M did not fade the selected block to 0.4"
qb_expect "block struck through" "M did not strike the selected block through"
qb_expect "audition triangle shown" "the audition zone did not show its triangle"
qb_expect "recording" "no JACK output ports of the program to record"
qb_expect "stop square shown" "the audition zone did not turn to the stop square"
qb_expect "triangle back" "the audition zone did not turn back to its triangle"
qb_expect "recorded" "the recording of the program's outputs failed"
qb_expect "edit withdrew the track" "an edit kept the rendered track"
qb_expect "edited track rendered" "Generate rendered no track after the edits"
qb_expect "reset question closed" "Reset all did not ask, or its question did not close"
qb_expect "lanes back as before" "Reset all did not bring the lanes back as they were"
qb_expect "reset track rendered" "Generate rendered no track after Reset all"
qb_expect "second reset question closed" "the second Reset all did not ask, or its question did not close"
qb_expect "lanes unchanged by the second reset" "a Reset all with nothing to reset changed the lanes"
qb_expect "track kept" "a Reset all with nothing to reset lost the rendered track"
qb_expect "waveform kept" "a Reset all with nothing to reset changed the Work page"
qb_expect "exit status 0" "unclean exit"

# What the outputs carried while the bar was auditioned, and what the renders hold: the edited track is
# quillbeat-render's but for bar 2 (seconds 2 to 4), which is silent; after Reset all it is quillbeat-render's.
python3 - "$work/shots/output.wav" "$work/shots/edited.wav" "$work/shots/reset.wav" "$work/expected.wav" << 'PY' || exit 1
import array, sys, wave

def samples(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            sys.exit(f"FAILED: {path} is not 16-bit")
        return w.getparams(), array.array("h", w.readframes(w.getnframes()))

def peak(values):
    return max((abs(v) for v in values), default=0)

_, heard = samples(sys.argv[1])
if peak(heard) < 1000:
    sys.exit(f"FAILED: the program's outputs stayed silent while the bar was auditioned (peak {peak(heard)})")
(edited_params, edited), (reset_params, reset), (expected_params, expected) = (samples(p) for p in sys.argv[2:5])
bar2 = slice(2 * 48000, 4 * 48000)
if peak(expected[bar2]) < 1000:
    sys.exit("FAILED: quillbeat-render's track speaks nothing in bar 2")
if peak(edited[bar2]) != 0:
    sys.exit(f"FAILED: the muted bar 2 is not silent in the edited track (peak {peak(edited[bar2])})")
if edited_params != expected_params or edited[bar2.stop:] != expected[bar2.stop:] or edited[:bar2.start] != expected[:bar2.start]:
    sys.exit(f"FAILED: the edited track {edited_params} differs from quillbeat-render's {expected_params} outside bar 2")
if reset_params != expected_params or reset != expected:
    first = next((i for i, (a, b) in enumerate(zip(reset, expected)) if a != b), None)
    sys.exit(f"FAILED: the track after Reset all {reset_params} differs from quillbeat-render's, first at sample {first}")
PY
echo "A dragged and muted block, an auditioned bar and Reset all on the Fine-tune page, each seen and heard"
