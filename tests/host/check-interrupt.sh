#!/bin/sh
# check-interrupt.sh PROGRAM ARGS...
# Runs every test without an operator and presses Ctrl-C (SIGINT) once the "wait" test,
# which runs until it is cancelled, has started: the table must show the tests before it
# (the operator's test left out), the run must end as canceled, the remaining tests must
# not run, and the exit status must be 1.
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
expect() {
  grep -Eq "$1" "$out" || { echo "check-interrupt: no line matches $1" >&2; exit 1; }
}
expect "^DEVICE +TEST +RESULT +TIME +MESSAGE"
expect "^unit0 +pass +passed "
expect "^unit0 +fail +failed .*Unit broken - .*as designed"
expect "^unit0 +wait +canceled"
if grep -Eq "^unit0 +ask" "$out"; then
  echo "check-interrupt: the operator's test ran" >&2
  exit 1
fi
if grep -q "^unit1 " "$out"; then
  echo "check-interrupt: tests ran after the cancel" >&2
  exit 1
fi
exit 0
