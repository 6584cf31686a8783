#!/bin/sh
# check-pcidiag.sh STATUS PATTERN [STDIN_FILE] -- PROGRAM ARGS...
# Runs the program and checks its exit status, and that its standard output and error
# together match the extended regular expression PATTERN ("" matches anything).
set -u
expected=$1
pattern=$2
shift 2
input=/dev/null
if [ "$1" != "--" ]; then
  input=$1
  shift
fi
shift
output=$("$@" <"$input" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne "$expected" ]; then
  echo "check-pcidiag: exit status $status, expected $expected" >&2
  exit 1
fi
if [ -n "$pattern" ] && ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
  echo "check-pcidiag: output does not match: $pattern" >&2
  exit 1
fi
exit 0
