#!/usr/bin/env bash
# Runs a command on a desktop of its own: a virtual X server (with-x-server.sh) with the openbox
# window manager, started and answering before the command runs (waited for up to three minutes
# on a busy machine, started again if it ends without answering).
#   with-window-manager.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG]...
set -euo pipefail
if [ -z "${WITH_WINDOW_MANAGER_INNER:-}" ]; then
  export WITH_WINDOW_MANAGER_INNER=1
  exec "$(dirname "$0")/with-x-server.sh" "$1" "$0" "$@"
fi
shift
log=$(mktemp /tmp/drawing-wm-XXXXXX.log)
wm=
trap 'kill "$wm" 2>/dev/null || true; rm -f "$log"' EXIT
started=$SECONDS
until wmctrl -m >/dev/null 2>&1; do
  if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
    openbox --sm-disable >>"$log" 2>&1 &
    wm=$!
  fi
  if [ $((SECONDS - started)) -ge 180 ]; then
    echo "the window manager never started; it said:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
status=0
"$@" || status=$?
exit "$status"
