#!/bin/sh
# Writes the persistence files of this directory again with the code of the build given
# (default: build). Run it only when the stream format is meant to change; the test
# that reads them asserts that the files stay as they were written.
#   factory-component.stream: the component pcidiag saves after an id of the factory
#     machine with a device of every class (factory mode, that machine's sysconf.xml);
#   online-component.stream: the same after an id of the healthy machine online;
#   tree.stream and every-class.stream: written by pci_tests itself from tree.xml and a
#     default object of every registered class (PCITEST_WRITE_GOLDEN names this
#     directory).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
machines="$here/../../machines"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

persist() {  # machine file, output file, mode
    rm -rf "$work"/* && mkdir -p "$work"
    if [ "$3" = factory ]; then
        echo '<diagconfig><factory/></diagconfig>' > "$work/diagconfig.xml"
        cp "$machines/sysconf-a2b3.xml" "$work/sysconf.xml"
    fi
    (cd "$work" && env -u JEXADIAGS_CD -u CORVANE -u JEXADIAGS_MACHINE \
        "$build/bin/pcidiag" --machine "$machines/$1" --persist "$work/saved" id > /dev/null)
    cp "$work/saved" "$here/$2"
}

persist factory-every-class.machine factory-component.stream factory
persist healthy.machine online-component.stream online
PCITEST_WRITE_GOLDEN="$here" "$build/bin/pci_tests" --gtest_filter='PersistenceGolden.TodaysObjects*'
