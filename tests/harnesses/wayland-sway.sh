#!/usr/bin/env bash
# The library on a native Wayland desktop: sway headless (pixman renderer), run as an
# unprivileged user (sway refuses root), with the program in SDL's Wayland driver. grim reads the
# screen, wtype types, swaymsg closes windows and changes the output's scale. The window floats
# (a tiling layout would stretch it), as a user's rule for it would make it.
# Checks: the plain window shows its frame exactly and ends with "Exiting" and 0 on a close and
# on Escape; the scaled window opens at its size with exact blocks at scale 1, 3 and 0, at
# output scales 1 and 2. The same program through Xwayland (SDL's X11 driver on sway's X server):
# the frame exactly, plain and at scale 3, a close and Escape.
#   wayland-sway.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run=$(mktemp -d /tmp/drawing-sway-XXXXXX)
chmod 755 "$run"
# The probe is copied where the unprivileged user can reach it, whatever the build folder's
# permissions.
cp "$1/tests/desktop_probe" "$run/desktop_probe"
chmod 755 "$run/desktop_probe"
probe=$run/desktop_probe
mkdir "$run/runtime"
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  drop=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
  chown "$user" "$run/runtime"
else
  user=$(id -un)
  drop=()
fi
chmod 700 "$run/runtime"
cat >"$run/config" <<'EOF'
output HEADLESS-1 resolution 1024x768
default_border none
default_floating_border none
for_window [title="RASTERPAD"] floating enable
EOF
# sway starts Xwayland and gives its programs the display's name: the first one writes it down.
echo "exec echo \"\$DISPLAY\" >$run/runtime/display" >>"$run/config"
chmod 644 "$run/config"
sway_pid=
cleanup() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  pkill -f "$run/desktop_probe" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# The probe's video driver: native Wayland, or X11 through Xwayland (video=(SDL_VIDEODRIVER=x11
# DISPLAY=...)).
video=(SDL_VIDEODRIVER=wayland)
as_user() {
  "${drop[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run/runtime" WAYLAND_DISPLAY=wayland-1 \
    SWAYSOCK="$run/runtime/sway.sock" "${video[@]}" LC_ALL=C.UTF-8 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}

"${drop[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run/runtime" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 SWAYSOCK="$run/runtime/sway.sock" \
  sway -c "$run/config" >"$run/sway.log" 2>&1 &
sway_pid=$!
started=$SECONDS
until as_user swaymsg -t get_outputs >/dev/null 2>&1; do
  if ! kill -0 "$sway_pid" 2>/dev/null || [ $((SECONDS - started)) -ge 180 ]; then
    echo "sway did not start; it said:" >&2
    cat "$run/sway.log" >&2
    exit 1
  fi
  sleep 0.1
done

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The window's place on the output in logical coordinates: "x y width height".
window_rect() {
  as_user swaymsg -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "RASTERPAD":
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}

# Starts the probe with ARGS in the background, output in $run/out; waits for its first frame.
start_probe() {
  rm -f "$run/runtime/ready" "$run/out"
  as_user "$probe" --seconds 120 --ready "$run/runtime/ready" "$@" >"$run/out" 2>&1 &
  probe_pid=$!
  local deadline=$((SECONDS + 180))
  until [ -f "$run/runtime/ready" ]; do
    if ! kill -0 "$probe_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      fail "the probe ($*) showed no frame: $(cat "$run/out")"
      return 1
    fi
    sleep 0.1
  done
}

# Waits for the probe to end; checks its output and status.
expect_end() {  # DESCRIPTION EXPECTED-OUTPUT EXPECTED-STATUS
  local status=0
  wait "$probe_pid" || status=$?
  local out
  out=$(cat "$run/out")
  if [ "$out" != "$2" ] || [ "$status" -ne "$3" ]; then
    fail "$1: printed '$out' and ended with $status, not '$2' and $3"
  else
    echo "passed: $1"
  fi
}

# Takes screenshots until the still frame shows at SCALE screen pixels a frame pixel, output
# pixels per logical pixel DENSITY, or a minute has passed; the verdict is on the last one.
expect_still_frame() {  # DESCRIPTION SCALE DENSITY
  local deadline=$((SECONDS + 60)) verdict=
  while :; do
    if read -r x y w h < <(window_rect) && as_user grim "$run/runtime/shot.png"; then
      verdict=$(/usr/bin/python3 "$here/still_frame_shown.py" "$run/runtime/shot.png" \
        $((x * $3)) $((y * $3)) $((w * $3)) $((h * $3)) "$2") && break
    fi
    [ $SECONDS -ge $deadline ] && break
    sleep 0.2
  done
  case "$verdict" in
    "0 wrong pixels") echo "passed: $1 ($verdict)" ;;
    *) fail "$1: $verdict" ;;
  esac
}

# The plain window: its frame exactly, then a close from the compositor.
if start_probe --still; then
  expect_still_frame "the window shows its frame exactly" 1 1
  as_user swaymsg '[title="RASTERPAD"] kill' >/dev/null
  expect_end "a close from the compositor ends the program" "Exiting" 0
fi

# Escape. A headless sway has no keyboard until wtype's virtual one appears, and a key sent
# before SDL has bound it is lost even for SDL alone (a slow, sanitized build loses it now and
# then): so Escape is typed again, a moment after each, until the program has ended.
if start_probe; then
  deadline=$((SECONDS + 120))
  while kill -0 "$probe_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    as_user wtype -s 300 -k Escape || true
    sleep 1
  done
  expect_end "Escape ends the program" "Exiting" 0
fi

# Through Xwayland: the plain window and the window scaled 3 times show their frames exactly; a
# close and Escape end the program.
deadline=$((SECONDS + 180))
until [ -s "$run/runtime/display" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
if [ -s "$run/runtime/display" ]; then
  video=(SDL_VIDEODRIVER=x11 "DISPLAY=$(cat "$run/runtime/display")")
  if start_probe --still; then
    expect_still_frame "through Xwayland, the window shows its frame exactly" 1 1
    as_user swaymsg '[title="RASTERPAD"] kill' >/dev/null
    expect_end "through Xwayland, a close from the compositor ends the program" "Exiting" 0
  fi
  if start_probe --still --scale 3; then
    expect_still_frame "through Xwayland, --scale 3 shows exact blocks" 3 1
    deadline=$((SECONDS + 120))
    while kill -0 "$probe_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
      as_user wtype -s 300 -k Escape || true
      sleep 1
    done
    expect_end "through Xwayland, Escape ends the program" "scale 3
Exiting" 0
  fi
  video=(SDL_VIDEODRIVER=wayland)
else
  fail "sway started no Xwayland"
fi

# The scaled window at 1, 3 and the largest that fits (6 on 1024 x 768); then at output scale 2,
# where SDL's software renderer draws in the compositor's logical pixels (512 x 384 of them, so
# the largest that fits is 3) and the compositor doubles each: blocks of 2 x scale output pixels.
for output_scale in 1 2; do
  [ "$output_scale" -eq 2 ] && as_user swaymsg output HEADLESS-1 scale 2 >/dev/null
  for scale in 1 3 0; do
    expected=$scale
    [ "$scale" -eq 0 ] && expected=$((6 / output_scale))
    if start_probe --still --scale "$scale"; then
      expect_still_frame "at output scale $output_scale, --scale $scale shows exact blocks" \
        $((expected * output_scale)) "$output_scale"
      as_user swaymsg '[title="RASTERPAD"] kill' >/dev/null
      expect_end "at output scale $output_scale, --scale $scale opens at ${expected}x and closes" \
        "scale $expected
Exiting" 0
    fi
  done
done

echo "sway: $failures failed"
[ "$failures" -eq 0 ]
