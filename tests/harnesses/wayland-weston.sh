#!/usr/bin/env bash
# The library on weston, nested in a virtual X server (its x11 backend, pixman renderer), with the
# program in SDL's Wayland driver and its window decorated by libdecor. The screen is read back
# from the X server; xdotool moves weston's pointer and clicks as a user does.
# Checks: the window shows its frame exactly; the first click on the close button ends the
# program with "Exiting" and 0 (weston sends focus and clipboard events in the same batch as the
# close request: they must not hide it).
#   with-x-server.sh 1024x768x24 wayland-weston.sh BUILD_DIR
set -euo pipefail
probe=$1/tests/desktop_probe
here=$(cd "$(dirname "$0")" && pwd)
run=$(mktemp -d /tmp/drawing-weston-XXXXXX)
chmod 700 "$run"
weston_pid=
probe_pid=
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$run

weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --socket=wayland-test \
  >"$run/weston.log" 2>&1 &
weston_pid=$!
started=$SECONDS
until [ -S "$run/wayland-test" ]; do
  if ! kill -0 "$weston_pid" 2>/dev/null || [ $((SECONDS - started)) -ge 180 ]; then
    echo "weston did not start; it said:" >&2
    cat "$run/weston.log" >&2
    exit 1
  fi
  sleep 0.1
done

failures=0
rm -f "$run/ready"
WAYLAND_DISPLAY=wayland-test SDL_VIDEODRIVER=wayland "$probe" --still --seconds 120 \
  --ready "$run/ready" >"$run/out" 2>&1 &
probe_pid=$!
until [ -f "$run/ready" ]; do
  if ! kill -0 "$probe_pid" 2>/dev/null || [ $((SECONDS - started)) -ge 300 ]; then
    echo "FAILED: the probe showed no frame: $(cat "$run/out")"
    exit 1
  fi
  sleep 0.1
done

# Reads the screen until the frame is there exactly (or a minute has passed); finds the frame
# by the colour only its pixel (1, 0) has, and prints "LEFT TOP" of it.
deadline=$((SECONDS + 60))
verdict=
while :; do
  xwd -root -silent | xwdtopnm 2>/dev/null >"$run/screen.ppm"
  if at=$(/usr/bin/python3 -c '
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
pixels = image.load()
for y in range(image.height):
    for x in range(1, image.width):
        if pixels[x, y] == (7, 0, 255):
            print(x - 1, y)
            sys.exit(0)
sys.exit(1)' "$run/screen.ppm"); then
    read -r left top <<<"$at"
    verdict=$(/usr/bin/python3 "$here/still_frame_shown.py" "$run/screen.ppm" "$left" "$top" \
      160 120 1) && break
  fi
  [ $SECONDS -ge $deadline ] && break
  sleep 0.2
done
if [ "$verdict" = "0 wrong pixels" ]; then
  echo "passed: the window shows its frame exactly"
else
  echo "FAILED: the window's frame on the screen: ${verdict:-not found}"
  failures=$((failures + 1))
fi

# libdecor's close button: the rightmost button of the title bar, 16 pixels left of the frame's
# right edge and 12 above its top. One click. weston's X11 backend may follow the pointer by its
# motion rather than its place (its cursor starts at the top-left corner): so the pointer goes to
# that corner first, where both agree, and then to the button.
if [ -n "${left:-}" ]; then
  xdotool mousemove 0 0
  sleep 0.5
  xdotool mousemove $((left + 160 - 16)) $((top - 12))
  sleep 0.5
  xdotool click 1
  status=0
  wait "$probe_pid" || status=$?
  probe_pid=
  out=$(cat "$run/out")
  if [ "$out" = "Exiting" ] && [ "$status" -eq 0 ]; then
    echo "passed: the first click on the close button ends the program"
  else
    echo "FAILED: after one click on the close button the program printed '$out' and ended" \
      "with $status, not 'Exiting' and 0"
    failures=$((failures + 1))
  fi
fi

echo "weston: $failures failed"
[ "$failures" -eq 0 ]
