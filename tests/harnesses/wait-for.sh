# The desktop harnesses' wait on a program's own sign, sourced by each of them:
#   wait_for SECONDS COMMAND...   runs COMMAND until it succeeds, for at most SECONDS; fails
#                                 when time runs out
wait_for() {
  local seconds=$1 started=$SECONDS
  shift
  until "$@" >/dev/null 2>&1; do
    [ $((SECONDS - started)) -lt "$seconds" ] || return 1
    sleep 0.1
  done
}
