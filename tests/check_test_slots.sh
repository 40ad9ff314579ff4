#!/bin/sh
# A Qt Test slot whose name ends in _data is a data function: it never runs by itself, and
# without a test function of the same name less _data its rows never run either. Fails for
# every such slot in the test sources given (or found under the folder given).
set -eu
status=0
files=$(for a in "$@"; do if [ -d "$a" ]; then find "$a" -name 'tst_*.cpp'; else echo "$a"; fi; done)
for f in $files; do
    for data in $(grep -oE 'void[[:space:]]+([A-Za-z0-9_]+::)?[A-Za-z0-9_]+_data[[:space:]]*\(' "$f" \
                  | sed -E 's/^void[[:space:]]+([A-Za-z0-9_]+::)?//; s/_data[[:space:]]*\($//' | sort -u); do
        if ! grep -qE "void[[:space:]]+([A-Za-z0-9_]+::)?${data}[[:space:]]*\(" "$f"; then
            echo "$f: ${data}_data() has no test function ${data}(): its rows never run" >&2
            status=1
        fi
    done
done
exit $status
