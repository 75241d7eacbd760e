#!/usr/bin/env bash
# The examples' keys on a real desktop (a virtual X server with a window manager): F12 saves
# screenshots without overwriting one that is there, F11 toggles fullscreen and back, Escape
# ends the program. Checks the exact standard output and status, and the pictures saved.
#   example-keys.sh EXAMPLES_DIR
set -euo pipefail
examples=$1
if [ -z "${EXAMPLE_KEYS_INNER:-}" ]; then
  export EXAMPLE_KEYS_INNER=1 SDL_VIDEODRIVER=x11
  exec timeout 600 "$(dirname "$0")/with-window-manager.sh" 800x600x24 "$0" "$@"
fi

work=$(mktemp -d /tmp/drawing-keys-XXXXXX)
app=
trap '[ -z "$app" ] || kill "$app" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1; standard output:"
  cat "$work/out"
  echo "--- standard error:"
  cat "$work/err"
  exit 1
}
source "$(dirname "$0")/wait-for.sh"
window_size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
size_is() { [ "$(window_size)" = "$1" ]; }

cd "$work"
echo keep >screenshot-0001.png
# The reference frame without a window, so that no other RASTERPAD window comes and goes.
SDL_VIDEODRIVER=offscreen "$examples/gradient" --no-overlay --frames 1 --save reference.png >/dev/null
"$examples/gradient" --no-overlay >"$work/out" 2>"$work/err" &
app=$!
# Searched again until found: a search fails outright when a window it looks at goes away.
find_window() {
  window=$(timeout 10 xdotool search --onlyvisible --name '^RASTERPAD$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
window=
started=$SECONDS
until find_window; do
  [ $((SECONDS - started)) -lt 120 ] || fail "the window never showed"
  sleep 0.1
done
wait_for 60 timeout 10 xdotool windowactivate --sync "$window" || fail "the window was never activated"

# Each key is sent again until the program's own sign that a frame took it.
press_until() {
  local key=$1 started=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - started)) -lt 60 ] || fail "$key had no effect"
    xdotool key "$key"
    sleep 0.5
  done
}
press_until F12 grep -q "screenshot-0002.png" "$work/out"
press_until F12 grep -q "screenshot-0003.png" "$work/out"
windowed=$(window_size)
press_until F11 size_is 800x600
press_until F11 size_is "$windowed"
started=$SECONDS
while kill -0 "$app" 2>/dev/null && [ $((SECONDS - started)) -lt 60 ]; do
  xdotool key Escape
  sleep 0.5
done
status=0
wait "$app" || status=$?
app=

expected=$'screenshot saved to screenshot-0002.png\nscreenshot saved to screenshot-0003.png\nExiting'
[ "$(cat "$work/out")" = "$expected" ] && [ "$status" -eq 0 ] || fail "status $status, expected 0 and:
$expected"
[ "$(cat screenshot-0001.png)" = keep ] || fail "screenshot-0001.png was overwritten"
cmp -s screenshot-0002.png reference.png || fail "screenshot-0002.png is not the frame"
cmp -s screenshot-0003.png reference.png || fail "screenshot-0003.png is not the frame"
echo "ok: screenshots, fullscreen and back, Escape"
