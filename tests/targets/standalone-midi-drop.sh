#!/usr/bin/env bash
# The standalone program's main road, as a user walks it on a virtual display with a JACK server of its own:
# a MIDI file dragged from another program (our drag source, through XDND as from a file manager) onto the
# Work page shows the drop overlay, then the notice over the busy overlay; Continue Import brings the
# generation spinner and the revealed waveform. Play counts the bars on the readout and shows the pause bars,
# Space pauses. The cue track in the slot folder is, sample for sample, what quillbeat-render makes of the
# same file. A second drop asks before replacing the timeline, and Cancel keeps everything.
# Usage: standalone-midi-drop.sh <Quillbeat program> <quillbeat-render> <quillbeat-dragsource>.
# Exits 77 (skipped) when a client tool is not installed.
set -euo pipefail

program=$1 render=$2 dragsource=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool jackd jack_lsp import python3; do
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
qb_start_jack midi-drop && echo "jack running"
trap 'qb_stop_drag_source; qb_stop_jack' EXIT
qb_start_program "$program" "$log" && echo "window shown"
qb_await_work_page work && echo "work page shown"

if qb_generate_by_drop "$dragsource" "$song"; then
    # Play: the readout leaves "Ready" for "Bar 1" and counts on; the play button shows the pause bars.
    # shellcheck disable=SC2086
    qb_click $qb_play_point
    # shellcheck disable=SC2086
    QB_TRIES=300 qb_await_change ready $qb_bar_word_box && cp "$shots/now.ppm" "$shots/playing.ppm" &&
        [ "$(qb_differ ready playing $qb_play_box)" -gt 0 ] && echo "pause bars shown"
    # shellcheck disable=SC2086
    QB_TRIES=300 qb_await_change playing $qb_bar_digit_box && cp "$shots/now.ppm" "$shots/counted.ppm" &&
        [ "$(qb_differ playing counted $qb_bar_word_box)" -eq 0 ] && echo "readout counts bars"

    # Space after the click on Play, as a user presses it, the pointer moved off the button so that its
    # hover light does not count as a change.
    xdotool mousemove --window "$window" $((ox + 270)) $((oy + 605))
    sleep 0.3
    xdotool key space
    # shellcheck disable=SC2086
    QB_TRIES=300 qb_await_change ready $qb_play_box same && echo "space paused"
    qb_shoot paused
    sleep 3
    qb_shoot still
    # shellcheck disable=SC2086
    [ "$(qb_differ paused still $qb_editor_box)" -eq 0 ] && echo "readout stopped"

    find "$HOME/Documents/Quillbeat" -name '*.wav' | sort > "$shots/tracks-before.txt"

    # A second drop over a timeline asks first; Cancel keeps the session and its cue track.
    # shellcheck disable=SC2086
    qb_drag_onto $qb_drop_point still $qb_veil_box && qb_drop_card_shown over && echo "second drop overlay shown"
    if qb_await_dialog; then
        qb_shoot_screen question
        echo "question: $dialog_w x $dialog_h"
        qb_shoot behind
        # shellcheck disable=SC2086
        [ "$(qb_differ still behind $qb_waveform_box)" -eq 0 ] && echo "nothing read before the answer"
        qb_press_dialog_button cancel
        qb_await_no_dialog && echo "question closed"
    fi
    # The display, the controls and the waveform (right of where the paused playhead stands) as they were.
    QB_TRIES=300 qb_await_change still 20 95 500 380 same && [ "$(qb_differ still now 70 470 440 90)" -eq 0 ] &&
        echo "session kept"
    find "$HOME/Documents/Quillbeat" -name '*.wav' | sort > "$shots/tracks-after.txt"
fi

kill -TERM "$pid"
wait "$pid"
echo "exit status $?"
RUN
chmod +x "$work/run.sh"

# A song of 64 bars in three sections: its meter and its tempo change twice.
# shellcheck source=standalone-session.sh
source "$here/standalone-session.sh"
song="$work/Drop Song.mid"
qb_write_song "$song" "24 4 120" "16 3 90" "24 4 140"
qb_write_device_settings
qb_render_expected "$render" "$song"

QUILLBEAT_SCREEN=1920x1200x24 timeout 240 "$here/../gui/with-display.sh" "$work/run.sh" "$program" "$dragsource" \
    "$song" "$work/stderr.txt" "$work/shots" "$here/window-probe.py" "$here/standalone-session.sh" \
    > "$work/run.txt" 2>&1 || true

qb_expect "jack running" "no JACK server"
qb_expect "window shown" "no window"
qb_expect "work page shown" "the Work page"
qb_expect "drop overlay shown" "the drop overlay did not show while the file was dragged over the window"
grep -q '^notice: ' "$work/run.txt" || { echo "FAILED: no notice after the drop"; cat "$work/run.txt"; exit 1; }
qb_expect "busy overlay shown" "no busy overlay behind the notice"
qb_expect "generation spinner shown" "no generation spinner"
qb_expect "waveform revealed" "the waveform was not revealed"
qb_expect "pause bars shown" "Play did not show the pause bars"
qb_expect "readout counts bars" "the readout did not count the bars"
qb_expect "space paused" "Space did not pause"
qb_expect "readout stopped" "the readout went on after the pause"
qb_expect "second drop overlay shown" "no drop overlay over a timeline"
# The question is another dialog than the notice, and it comes before the file is read.
notice=$(sed -n 's/^notice: //p' "$work/run.txt")
question=$(sed -n 's/^question: //p' "$work/run.txt")
[ -n "$question" ] && [ "$question" != "$notice" ] || {
    echo "FAILED: the second drop did not ask before replacing the timeline (notice $notice, then $question)"
    cat "$work/run.txt"
    exit 1
}
qb_expect "nothing read before the answer" "the file was read before the question was answered"
qb_expect "question closed" "Cancel did not close the question"
qb_expect "session kept" "Cancel changed the window"
qb_expect "exit status 0" "unclean exit"

# Cancel keeps the cue track: the same file, and no other.
[ "$(cat "$work/shots/tracks-after.txt")" = "$(cat "$work/shots/tracks-before.txt")" ] &&
    [ "$(wc -l < "$work/shots/tracks-before.txt")" -eq 1 ] || {
    echo "FAILED: the cue tracks before and after the cancelled drop:"
    cat "$work/shots/tracks-before.txt" "$work/shots/tracks-after.txt"
    exit 1
}
python3 - "$(cat "$work/shots/tracks-after.txt")" "$work/expected.wav" << 'PY' || exit 1
import sys, wave

def read(path):
    with wave.open(path) as w:
        return w.getparams(), w.readframes(w.getnframes())

(made, made_frames), (expected, expected_frames) = read(sys.argv[1]), read(sys.argv[2])
if made != expected or made_frames != expected_frames:
    first = next((i // 2 for i in range(0, min(len(made_frames), len(expected_frames)), 2)
                  if made_frames[i:i + 2] != expected_frames[i:i + 2]), None)
    sys.exit(f"FAILED: the cue track {made} differs from quillbeat-render's {expected}, first at sample {first}")
PY
echo "A dragged MIDI file became the timeline and its cue track, played and paused, and a second drop was cancelled"
