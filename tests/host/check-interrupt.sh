#!/bin/sh
# check-interrupt.sh PROGRAM ARGS...
# Runs every test without an operator and presses Ctrl-C (SIGINT) once the "wait" test,
# which runs until it is cancelled, has started: the run must end as canceled, the
# remaining tests must not run, and the exit status must be 1.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" --events >"$out" 2>&1 </dev/null &
pid=$!
tries=0
until grep -q "Test Started: .* - wait" "$out"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
    cat "$out"
    echo "check-interrupt: the wait test did not start" >&2
    kill "$pid" 2>/dev/null
    exit 1
  fi
  sleep 0.05
done
kill -INT "$pid"
wait "$pid"
status=$?
cat "$out"
[ "$status" -eq 1 ] || { echo "check-interrupt: exit status $status, expected 1" >&2; exit 1; }
grep -Eq "^fixture0 +wait +canceled" "$out" || { echo "check-interrupt: wait not canceled" >&2; exit 1; }
if grep -q "^fixture1 " "$out"; then
  echo "check-interrupt: tests ran after the cancel" >&2
  exit 1
fi
exit 0
