#!/bin/sh
# Fails when a tracked file of the tree names a directory beside it: a fresh clone has
# nothing there, so whatever reads it fails for everyone but its author.
set -eu
cd "$1"
self=tests/check-self-contained.sh
found=$(git ls-files -z --cached --others --exclude-standard | xargs -0 grep -IlE '\.\./shared|shared/testdata' -- | grep -vxF "$self" || true)
if [ -n "$found" ]; then
  echo "files naming a directory outside the tree (copy the data into tests/data/):"
  echo "$found"
  exit 1
fi
echo "no tracked file names a directory outside the tree"
