#!/usr/bin/env bash
# Real input on a real desktop: starts an X server of its own (Xvfb) with the openbox window manager,
# runs desktop_probe, acts on its window as a user would (wmctrl, xdotool) and checks the
# probe's exact standard output and exit status.
#   desktop.sh PROBE CASE      CASE: close | escape | key-then-escape | held-shift-escape |
#                                    shift+escape-at-once | keys-at-once
set -euo pipefail
probe=$1
case_name=$2

if [ -z "${DESKTOP_SH_INNER:-}" ]; then
  export DESKTOP_SH_INNER=1 SDL_VIDEODRIVER=x11
  exec timeout 60 "$(dirname "$0")/with-x-server.sh" 800x600x24 "$0" "$@"
fi

work=$(mktemp -d /tmp/drawing-desktop-XXXXXX)
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

args=()
case $case_name in
  held-shift-escape | shift+escape-at-once) args=(--keys) ;;
  keys-at-once) args=(--keys --held) ;;
esac
# Runs one action on the desktop, trying again (up to three times) when the tool reports a
# failure, as an X server under load sometimes makes it; failures are logged, and the verdict
# comes from the probe's output and status.
act() {
  for attempt in 1 2 3; do
    "$@" >>"$work/actions" 2>&1 && return 0
    echo "action failed (attempt $attempt): $*" >>"$work/actions"
    sleep 0.5
  done
}

# Presses Escape until the probe has ended (at most 10 times): the closing step of the cases
# whose point is what came before it, so that a stray event left in the queue by a slow machine
# cannot swallow the one Escape.
escape_until_ended() {
  for _ in $(seq 10); do
    kill -0 "$app" 2>/dev/null || return 0
    act xdotool key Escape
    sleep 0.5
  done
}

# One run of the probe with the case's actions; its output in $work/out, its status in $status.
attempt() {
  "$probe" "${args[@]}" --seconds 20 >"$work/out" 2>"$work/err" &
  app=$!

  # Wait until the window is mapped and focused, then give it a few frames. A window found by its
  # title may vanish before it is activated (SDL can make and drop a window while it starts), so
  # look again until one is activated.
  activated=no
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^RASTERPAD$' 2>/dev/null | head -n 1) || true
    if [ -n "$window" ] && timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1; then
      activated=yes
      break
    fi
    sleep 0.1
  done
  if [ "$activated" != yes ]; then
    kill "$app" 2>/dev/null
    echo "FAIL $case_name: the window never appeared"
    exit 1
  fi
  sleep 0.5

  case $case_name in
    close)
      act wmctrl -c RASTERPAD
      expected="Exiting" ;;
    escape)
      act xdotool key Escape
      expected="Exiting" ;;
    key-then-escape)
      act xdotool key a
      sleep 0.3
      act xdotool key Escape
      expected="Exiting" ;;
    held-shift-escape)
      # Shift held since an earlier frame: its key-down is delivered alone, then Escape quits.
      act xdotool keydown shift
      sleep 0.5
      escape_until_ended
      expected=$'keydown Left Shift\nExiting' ;;
    shift+escape-at-once)
      # Sent as one combination, Shift's key-down comes first; that poll returns it and drops the
      # Escape behind it. A later Escape alone quits.
      act xdotool key shift+Escape
      sleep 0.5
      escape_until_ended
      expected=$'keydown Left Shift\nExiting' ;;
    keys-at-once)
      # A and B pressed together: the poll delivers A's key-down and drops B's, yet the keyboard
      # state already shows both held.
      act xdotool keydown a+b
      sleep 0.5
      act xdotool keyup a+b
      sleep 0.3
      escape_until_ended
      expected=$'keydown A, held: A B\nExiting' ;;
    *)
      echo "unknown case: $case_name" >&2
      exit 2 ;;
  esac
  status=0
  wait "$app" || status=$?
}

attempt
# Two keys pressed in one stroke reach SDL microseconds apart; on a loaded machine a poll can
# fall between them, and then nothing is dropped. That run shows nothing, so it is run again.
split=$'keydown A, held: A\nkeydown B, held: A B\nExiting'
for _ in 1 2; do
  [ "$case_name" = keys-at-once ] && [ "$(cat "$work/out")" = "$split" ] || break
  echo "keys-at-once: the two key-downs came in separate polls; running again"
  attempt
done
printf '%s\n' "$expected" >"$work/expected"
if ! cmp -s "$work/out" "$work/expected" || [ "$status" -ne 0 ]; then
  echo "FAIL $case_name: status $status, standard output:"
  cat "$work/out"
  echo "--- expected (status 0):"
  echo "$expected"
  echo "--- standard error:"
  cat "$work/err"
  echo "--- desktop actions:"
  cat "$work/actions" 2>/dev/null
  exit 1
fi
echo "ok: $case_name"
