#!/usr/bin/env bash
# Runs a command on a virtual X server of its own. The server picks a free display number itself
# (-displayfd), so any number of these can start at once, unlike xvfb-run -a, which can race for one.
# Usage: with-display.sh COMMAND [ARGUMENT...]
set -euo pipefail

numbers=$(mktemp)
exec 3> "$numbers"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset > /dev/null 2>&1 &
server=$!
exec 3>&-
trap 'kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; rm -f "$numbers"' EXIT

# The server writes its number once it accepts connections.
for _ in $(seq 1 600); do
    [ -s "$numbers" ] && break
    kill -0 "$server" 2> /dev/null || { echo "with-display.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display=$(head -n 1 "$numbers")
[ -n "$display" ] || { echo "with-display.sh: Xvfb gave no display" >&2; exit 1; }

DISPLAY=":$display" "$@"
