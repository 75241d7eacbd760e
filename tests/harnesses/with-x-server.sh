#!/usr/bin/env bash
# Runs a command on a virtual X server of its own. The server picks a free display number itself
# (-displayfd), so any number of these can start at once, as parallel test runs do.
#   with-x-server.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG]...
set -euo pipefail
screen=$1
shift
fifo=$(mktemp -u /tmp/drawing-x-XXXXXX)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 30 display <"$fifo" || { echo "the X server did not start" >&2; exit 1; }
status=0
DISPLAY=:$display "$@" || status=$?
exit "$status"
