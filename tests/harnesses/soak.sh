#!/usr/bin/env bash
# Leak check of a long run under valgrind memcheck: a short run (100 frames, 5 + 5 saves) and a
# long one (1000 frames, 50 + 50 saves). Both must lose nothing outside the suppressed one-time
# display setup (tests/harnesses/valgrind.supp), and what is suppressed must not grow with the run.
# Usage: soak.sh SOAK_PROGRAM SUPPRESSIONS
set -euo pipefail
program=$1
suppressions=$2
work=$(mktemp -d /tmp/drawing-soak-XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen

run() {  # frames saves -> prints "lost suppressed" in bytes, from valgrind's leak summary
  mkdir -p "$work/$1"
  valgrind --num-callers=50 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=99 \
    --suppressions="$suppressions" --log-file="$work/$1.log" \
    "$program" "$1" "$2" "$work/$1" >"$work/$1.out" || { cat "$work/$1.log" >&2; exit 1; }
  [ "$(cat "$work/$1.out")" = "Exiting" ] || { echo "did not end through the quit path"; exit 1; }
  [ "$(find "$work/$1" -name '*.ppm' | wc -l)" = "$2" ] && [ "$(find "$work/$1" -name '*.bmp' | wc -l)" = "$2" ] ||
    { echo "missing saved files"; exit 1; }
  local bytes
  bytes() { grep -E "$1" "$work/$2.log" | sed -E 's/.*: ([0-9,]+) bytes.*/\1/; s/,//g' | head -n 1; }
  local lost=0 kind
  for kind in "definitely lost" "indirectly lost" "possibly lost"; do
    lost=$((lost + $(bytes "$kind" "$1")))
  done
  echo "$lost $(bytes "suppressed:" "$1")"
}

read -r short_lost short_suppressed < <(run 100 5)
read -r long_lost long_suppressed < <(run 1000 50)
echo "100 frames, 10 files: lost $short_lost bytes, one-time setup $short_suppressed bytes"
echo "1000 frames, 100 files: lost $long_lost bytes, one-time setup $long_suppressed bytes"
[ "$short_lost" = 0 ] && [ "$long_lost" = 0 ] || { echo "memory was lost"; exit 1; }
[ "$short_suppressed" = "$long_suppressed" ] || { echo "the one-time setup grew with the run"; exit 1; }
echo "soak: no leaks"
