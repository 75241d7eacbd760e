#!/usr/bin/env bash
# Runs present_bench on native Wayland: sway headless (pixman renderer) at 1920 × 1080, as an
# unprivileged user (sway refuses root), every window floating at its own size; the program in
# SDL's Wayland driver, measured against a plain wl_shm client.
#   present-on-sway.sh BUILD_DIR [BENCHMARK ARGUMENTS]
set -euo pipefail
run=$(mktemp -d /tmp/drawing-sway-bench-XXXXXX)
chmod 755 "$run"
cp "$1/bench/present_bench" "$run/present_bench"
chmod 755 "$run/present_bench"
shift
mkdir "$run/runtime"
if [ "$(id -u)" -eq 0 ]; then
  drop=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  chown nobody "$run/runtime"
else
  drop=()
fi
chmod 700 "$run/runtime"
cat >"$run/config" <<'CONFIG'
output HEADLESS-1 resolution 1920x1080
default_border none
default_floating_border none
for_window [title=".*"] floating enable
CONFIG
chmod 644 "$run/config"
sway_pid=
cleanup() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
as_user() {
  "${drop[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run/runtime" WAYLAND_DISPLAY=wayland-1 \
    SWAYSOCK="$run/runtime/sway.sock" SDL_VIDEODRIVER=wayland "$@"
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
cd "$run"
as_user ./present_bench --wayland "$@"
