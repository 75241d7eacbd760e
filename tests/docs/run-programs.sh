#!/usr/bin/env bash
# Runs each of the README's programs on the X display it is given, as a user would: once its
# window exists, the window is given the keyboard and Escape is typed into it until the program
# ends (each program's own sign that it is running is its window; it may need many tries on a
# busy machine). Each must end with exactly "Exiting" on standard output and status 0.
#   run-programs.sh PROGRAM...
set -uo pipefail
work=$(mktemp -d /tmp/drawing-docs-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
for program in "$@"; do
  name=$(basename "$program")
  "$program" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  window=$(timeout 300 xdotool search --sync --name '^RASTERPAD$' | head -1)
  ended=$SECONDS
  while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - ended)) -lt 300 ]; do
    [ -n "$window" ] && timeout 10 xdotool windowfocus --sync "$window" key --window "$window" Escape \
      >/dev/null 2>&1
    sleep 0.2
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  if [ "$status" -eq 0 ] && [ "$(cat "$work/$name.out")" = "Exiting" ]; then
    echo "passed: $name ends on Escape with Exiting and 0"
  else
    echo "FAILED: $name: status $status, output:"
    cat "$work/$name.out" "$work/$name.err"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
