#!/bin/sh
# Compares the functions a shared library defines in its dynamic symbol table with the
# global names of its version script.
set -eu
lib=$1 map=$2
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwiI]$/ {print $3}' | sed 's/@.*//' | sort -u)
expected=$(sed -n '/global:/,/local:/p' "$map" | grep -E '^[[:space:]]+[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' \t;' | sort -u)
if [ "$actual" != "$expected" ]; then
  echo "exported functions differ from $map:"
  diff -u /dev/fd/3 /dev/fd/4 3<<E 4<<A || true
$expected
E
$actual
A
  exit 1
fi
echo "exports match: $(echo "$expected" | wc -l) functions"
