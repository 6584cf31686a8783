#!/bin/sh
# check-interrupt.sh MODE PROGRAM ARGS...
# Presses Ctrl-C (SIGINT) at pcidiag while a test runs.
#  all:   runs every test without an operator and presses Ctrl-C once the "wait" test,
#         which runs until it is cancelled, has started: the table must show the tests
#         before it (the operator's test left out), the run must end as canceled, the
#         remaining tests must not run, and the exit status must be 1.
#  twice: runs the test "stuck", which ignores a cancel, and presses Ctrl-C twice: the
#         first sends the cancel, the second must end the program as SIGINT does.
set -u
mode=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if [ "$mode" = all ]; then
  "$@" --events >"$out" 2>&1 </dev/null &
else
  "$@" --events run unit0 stuck >"$out" 2>&1 </dev/null &
fi
pid=$!

fail() {
  cat "$out"
  echo "check-interrupt: $1" >&2
  kill "$pid" 2>/dev/null
  exit 1
}
wait_for() {
  tries=0
  until grep -q "$1" "$out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
      fail "no \"$1\""
    fi
    sleep 0.05
  done
}
expect() {
  grep -Eq "$1" "$out" || fail "no line matches $1"
}
finish() {
  wait "$pid"
  status=$?
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
  cat "$out"
}

if [ "$mode" = twice ]; then
  wait_for "Test Started: Unit - stuck"
  kill -INT "$pid"
  wait_for "pcidiag: canceling the test"
  kill -INT "$pid"
  finish 130
  exit 0
fi

wait_for "Test Started: .* - wait"
kill -INT "$pid"
finish 1
expect "^DEVICE +TEST +RESULT +TIME +MESSAGE"
expect "^unit0 +pass +passed "
expect "^unit0 +fail +failed .*Unit broken - .*as designed"
expect "^unit0 +wait +canceled"
if grep -Eq "^unit0 +ask" "$out"; then
  fail "the operator's test ran"
fi
if grep -q "^unit1 " "$out"; then
  fail "tests ran after the cancel"
fi
exit 0
