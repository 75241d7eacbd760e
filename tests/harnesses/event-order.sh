#!/usr/bin/env bash
# The input state's events() against a plain SDL event loop given the same input: on a desktop
# of its own (with-window-manager.sh), event_order_probe runs as each in turn, gets the same keys,
# text, clicks, moves and wheel steps from xdotool, and both must print the same events in the
# same order (a run of repeats of a held key told once: how many come is the clock's).
#   event-order.sh PROBE
set -euo pipefail
probe=$1
if [ -z "${EVENT_ORDER_INNER:-}" ]; then
  export EVENT_ORDER_INNER=1 SDL_VIDEODRIVER=x11 LC_ALL=C.UTF-8
  exec timeout 600 "$(dirname "$0")/with-window-manager.sh" 800x600x24 "$0" "$@"
fi

work=$(mktemp -d /tmp/drawing-event-order-XXXXXX)
trap '[ -n "${EVENT_ORDER_KEEP:-}" ] && cp -r "$work" "$EVENT_ORDER_KEEP"; rm -rf "$work"' EXIT

source "$(dirname "$0")/wait-for.sh"

run() {  # MODE: the probe's lines in $work/MODE
  local mode=$1 out=$work/$1
  : >"$out"
  xdotool mousemove 0 0  # outside the window, wherever it opens
  "$probe" "--$mode" >"$out" 2>"$work/$mode.err" &
  local app=$!
  if ! wait_for 120 grep -qx ready "$out"; then
    echo "FAIL: the $mode probe never said it was ready:"; cat "$work/$mode.err"; exit 1
  fi
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^RASTERPAD$' | head -n 1)
  if ! wait_for 60 timeout 10 xdotool windowactivate --sync "$window"; then
    echo "FAIL: the $mode probe's window '$window' was never activated"; exit 1
  fi
  # The keyboard's focus reached SDL when a key typed now comes back; then the input itself.
  xdotool key x
  if ! wait_for 60 grep -q '^keyup X ' "$out"; then
    echo "FAIL: the $mode probe never had the keyboard; it printed:"; cat "$out"; exit 1
  fi
  xdotool key a keydown b sleep 1.5 keyup b type 'Hi'
  xdotool mousemove --window "$window" 30 40 click 1 mousemove --window "$window" 100 60 \
    mousedown 3 mousemove --window "$window" 110 70 mouseup 3 click 4 click 5
  xdotool key Escape
  local status=0
  wait "$app" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: the $mode probe ended with status $status:"; cat "$work/$mode.err"; exit 1
  fi
  # A run of repeats (each a key-down and its text) told once.
  awk '/ repeat 1$/ { if ($0 == last) { skip = 1; next } last = $0; print; next }
       /^text / && skip { skip = 0; next }
       /^text / && last != "" { print; next }
       { skip = 0; last = ""; print }' "$out" >"$out.told"
}

run plain
run input
if ! cmp -s "$work/plain.told" "$work/input.told"; then
  echo "FAIL: the input state's events differ from the plain SDL loop's:"
  diff "$work/plain.told" "$work/input.told" || true
  exit 1
fi
if ! grep -q 'repeat 1' "$work/input.told"; then
  echo "FAIL: the held key never repeated"; exit 1
fi
echo "ok: $(grep -vc '^ready$\|^Exiting$' "$work/input.told") events alike, in order"
