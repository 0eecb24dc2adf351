#!/usr/bin/env bash
# The standalone program as a user starts it, on a virtual X display: it shows its window, writes its
# start-up log line, and quits cleanly on SIGTERM, SIGINT and SIGHUP, with its state saved and the
# processor's shut-down breadcrumbs in order.
# Usage: standalone-smoke.sh <Quillbeat program>. Exits 77 (skipped) when xvfb-run is not installed.
set -euo pipefail

program=$1
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inside the virtual display: one start and one signal per run.
cat > "$work/run-once.sh" << 'RUN'
#!/usr/bin/env bash
set -u
program=$1 signal=$2 log=$3
"$program" 2> "$log" &
pid=$!
for _ in $(seq 1 300); do
    grep -q '\[app\] Quillbeat 2.5.0 buildId=56 host=generic recordEngine=cubase-rec-deferred-v5$' "$log" &&
        xdotool search --name '^Quillbeat$' > /dev/null 2>&1 && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
xdotool search --name '^Quillbeat$' > /dev/null 2>&1 && echo "window shown"
kill "-$signal" "$pid"
wait "$pid"
echo "exit status $?"
RUN
chmod +x "$work/run-once.sh"

expected_crumbs="releaseResources-begin releaseResources-end processor-dtor-begin startup-cancel \
processor-before-previewStream-shutdown processor-before-stopThread processor-after-stopThread processor-dtor-end"

for signal in TERM INT HUP; do
    export HOME=$work/home-$signal
    mkdir -p "$HOME"
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$work/run-once.sh" "$program" "$signal" \
        "$work/stderr-$signal.txt" > "$work/run-$signal.txt" 2>&1 || true
    show () { cat "$work/run-$signal.txt" "$work/stderr-$signal.txt"; }

    grep -qx "window shown" "$work/run-$signal.txt" || { echo "FAILED: no window (SIG$signal run)"; show; exit 1; }
    grep -qx "exit status 0" "$work/run-$signal.txt" || { echo "FAILED: unclean exit on SIG$signal"; show; exit 1; }
    crumbs=$(cut -d' ' -f2 "$HOME/.config/Quillbeat/diagnostics/quillbeat-shutdown.log" | grep -v '^createEditor$' |
        tr '\n' ' ' | sed 's/ $//')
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
echo "The standalone program showed its window and quit cleanly on SIGTERM, SIGINT and SIGHUP"
