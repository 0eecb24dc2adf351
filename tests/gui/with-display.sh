#!/usr/bin/env bash
# Runs a command on a virtual X server of its own. Any number of these can start at once: each takes a
# display number from 100 up at random and keeps it only when the server's lock file names its own server
# (xvfb-run -a can race for a number). The numbers below 100 stay free, so a program that finds no DISPLAY
# and tries JUCE's default :0 never meets one of these servers.
# Usage: [QUILLBEAT_SCREEN=WxHxDEPTH] with-display.sh COMMAND [ARGUMENT...] (1920x1080x24 by default)
set -euo pipefail

server=
# Ends the server: a SIGTERM that reaches it while it starts up or resets is lost, so it is killed after 5 s.
stop_server () {
    [ -n "$server" ] || return 0
    kill "$server" 2> /dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$server" 2> /dev/null || break
        sleep 0.1
    done
    kill -KILL "$server" 2> /dev/null || true
    wait "$server" 2> /dev/null || true
    server=
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

owns () {
    local number=$1
    [ -S "/tmp/.X11-unix/X$number" ] && [ "$(tr -d ' \n' < "/tmp/.X$number-lock" 2> /dev/null)" = "$server" ]
}

display=
for _ in $(seq 1 50); do
    number=$((100 + RANDOM % 900))
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 "${QUILLBEAT_SCREEN:-1920x1080x24}" -nolisten tcp -noreset > /dev/null 2>&1 &
    server=$!
    for _ in $(seq 1 400); do
        owns "$number" && { display=$number; break; }
        kill -0 "$server" 2> /dev/null || break
        sleep 0.05
    done
    [ -n "$display" ] && break
    # Another server took the number first, or this one is too slow: end it and try another number.
    stop_server
done
[ -n "$display" ] || { echo "with-display.sh: no virtual X server could start" >&2; exit 1; }

DISPLAY=":$display" "$@"
