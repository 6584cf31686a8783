#!/bin/sh
# check-second-interrupt.sh PROGRAM ARGS...
# Runs the test "stuck", which ignores a cancel, presses Ctrl-C once (the cancel is sent)
# and then again: the second one must end the program at once, as SIGINT does.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" --events run unit0 stuck >"$out" 2>&1 </dev/null &
pid=$!
wait_for() {
  tries=0
  until grep -q "$1" "$out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
      cat "$out"
      echo "check-second-interrupt: no \"$1\"" >&2
      kill "$pid" 2>/dev/null
      exit 1
    fi
    sleep 0.05
  done
}
wait_for "Test Started: Unit - stuck"
kill -INT "$pid"
wait_for "pcidiag: canceling the test"
kill -INT "$pid"
wait "$pid"
status=$?
cat "$out"
[ "$status" -eq 130 ] || { echo "check-second-interrupt: exit status $status, expected 130" >&2; exit 1; }
exit 0
