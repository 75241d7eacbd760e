#!/usr/bin/env bash
# Real input on a real desktop: starts an X server of its own (Xvfb) with the openbox window manager,
# runs desktop_probe, acts on its window as a user would (wmctrl, xdotool) and checks the
# probe's exact standard output and exit status.
#   desktop.sh PROBE CASE      CASE: close | escape | key-then-escape | held-shift-escape |
#                                    shift+escape-at-once | keys-at-once | input-close-behind-key |
#                                    input-report-close | input-report-escape
set -euo pipefail
probe=$1
case_name=$2

if [ -z "${DESKTOP_SH_INNER:-}" ]; then
  export DESKTOP_SH_INNER=1 SDL_VIDEODRIVER=x11
  # A bound for a hung run only; every wait below is bounded by time, generously, so a busy
  # machine slows the test down without failing it.
  exec timeout 600 "$(dirname "$0")/with-x-server.sh" 800x600x24 "$0" "$@"
fi

source "$(dirname "$0")/wait-for.sh"

work=$(mktemp -d /tmp/drawing-desktop-XXXXXX)
wm=
trap 'kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
# The window manager is up when it answers as one; a window mapped before that is never
# activated. Waited for up to three minutes on a busy machine, starting it again whenever it has
# ended without answering; what it said is shown when it never does.
wm_answers() {
  if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
    openbox --sm-disable >>"$work/wm.log" 2>&1 &
    wm=$!
  fi
  wmctrl -m
}
if ! wait_for 180 wm_answers; then
  echo "FAIL $case_name: the window manager never started; it said:"
  cat "$work/wm.log"
  exit 1
fi

args=()
case $case_name in
  held-shift-escape | shift+escape-at-once) args=(--keys) ;;
  keys-at-once) args=(--keys --held) ;;
  input-close-behind-key) args=(--input) ;;
  input-report-*) args=(--input --report-quit) ;;
esac
expected_status=0
# Another output that is right too, where timing decides between two.
also_expected=
# Waits (up to 60 s) until the probe has printed `line`: its sign that a frame took the input.
printed() {
  wait_for 60 grep -qxF "$1" "$work/out"
}
# Runs one action on the desktop, trying again for up to 30 s when the tool reports a failure,
# as an X server under load sometimes makes it; failures are logged, and the verdict comes from
# the probe's output and status.
act() {
  local started=$SECONDS
  until "$@" >>"$work/actions" 2>&1; do
    echo "action failed: $*" >>"$work/actions"
    [ $((SECONDS - started)) -lt 30 ] || return 0
    sleep 0.5
  done
}

# Repeats an action until the probe has ended (for up to 60 s): the closing step of every case.
# Events the window raised while it started (focus, exposure) may still be pending on a slow
# machine, and by the first-event rule a poll that finds one of them first drops the action's
# event behind it; the next try then quits. Output and status still have to be exact.
until_ended() {
  local started=$SECONDS
  while kill -0 "$app" 2>/dev/null && [ $((SECONDS - started)) -lt 60 ]; do
    act "$@"
    sleep 0.5
  done
}
escape_until_ended() { until_ended xdotool key Escape; }

# One run of the probe with the case's actions; its output in $work/out, its status in $status.
attempt() {
  rm -f "$work/ready"
  "$probe" "${args[@]}" --ready "$work/ready" >"$work/out" 2>"$work/err" &
  app=$!

  # The probe's own sign: its first frame is on the screen (SDL maps the window before it
  # returns from creating it). Then the window manager activates the window, and a few frames
  # pass before acting.
  if ! wait_for 120 test -s "$work/ready"; then
    kill "$app" 2>/dev/null
    echo "FAIL $case_name: the probe never showed its first frame; standard error:"
    cat "$work/err"
    exit 1
  fi
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^RASTERPAD$' | head -n 1) || true
  if [ -z "$window" ] || ! wait_for 60 timeout 10 xdotool windowactivate --sync "$window"; then
    kill "$app" 2>/dev/null
    echo "FAIL $case_name: the window was shown but never activated (window '$window')"
    exit 1
  fi
  sleep 0.5

  case $case_name in
    close)
      until_ended wmctrl -c RASTERPAD
      expected="Exiting" ;;
    escape)
      escape_until_ended
      expected="Exiting" ;;
    key-then-escape)
      act xdotool key a
      sleep 0.3
      escape_until_ended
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
    input-close-behind-key)
      # The input state takes every event of a frame: a close request right behind a key press
      # ends the program (after the frame that printed the key, or in it, before printing).
      act xdotool key a
      act wmctrl -c RASTERPAD
      until_ended wmctrl -c RASTERPAD
      expected=$'pressed A\nExiting'
      also_expected=Exiting ;;
    input-report-close)
      # Asked to be told, the program runs its own code and ends with its own status.
      act xdotool key a b
      printed "pressed B" || true
      until_ended wmctrl -c RASTERPAD
      expected=$'pressed A\npressed B\nquit requested, saving'
      expected_status=5 ;;
    input-report-escape)
      # Escape is a key like any other to the program, and its quit request too.
      escape_until_ended
      expected=$'pressed Escape\nquit requested, saving'
      expected_status=5 ;;
    *)
      echo "unknown case: $case_name" >&2
      exit 2 ;;
  esac
  status=0
  wait "$app" || status=$?
}

attempt
# Two keys pressed in one stroke reach SDL microseconds apart; on a loaded machine a poll can
# fall between them, and then nothing is dropped: two key-downs are delivered (in whichever
# state SDL's keyboard was at each poll; a key held that long on a loaded machine may even
# repeat). That run shows nothing, so it is run again.
# A busy machine splits them more often, so the runs go on for up to two minutes.
retries_started=$SECONDS
while [ $((SECONDS - retries_started)) -lt 120 ]; do
  [ "$case_name" = keys-at-once ] && [ "$(grep -c '^keydown' "$work/out")" -ge 2 ] || break
  echo "keys-at-once: the two key-downs came in separate polls; running again"
  attempt
done
printf '%s\n' "$expected" >"$work/expected"
printf '%s\n' "$also_expected" >"$work/also-expected"
if ! { cmp -s "$work/out" "$work/expected" ||
       { [ -n "$also_expected" ] && cmp -s "$work/out" "$work/also-expected"; }; } ||
   [ "$status" -ne "$expected_status" ]; then
  echo "FAIL $case_name: status $status, standard output:"
  cat "$work/out"
  echo "--- expected (status $expected_status):"
  echo "$expected"
  [ -z "$also_expected" ] || printf -- '--- or:\n%s\n' "$also_expected"
  echo "--- standard error:"
  cat "$work/err"
  echo "--- desktop actions:"
  cat "$work/actions" 2>/dev/null
  exit 1
fi
echo "ok: $case_name"
