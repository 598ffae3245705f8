#!/bin/sh
# No two files of the product reach each other through their includes: a file
# and its header count as one unit, and an include of another unit's header
# is an edge from the including unit to it. Prints every circle found, and
# fails when there is one.
#
# Usage: include_circles.sh <source root>
set -eu
root=${1:?source root}
cd "$root"

folders="platform reservations settings recorder captureapp ui capturesim"
files=$(find $folders -name '*.h' -o -name '*.cpp' | sort)
[ -n "$files" ] || { echo "no product sources under $root" >&2; exit 1; }

for file in $files; do
    unit=${file%.*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)\.h".*/\1/p' "$file" |
        while read -r target; do
            [ "$target" = "$unit" ] || echo "$unit $target"
        done
done | sort -u | awk '
    { edges[$1] = edges[$1] " " $2; units[$1] = 1; units[$2] = 1 }
    # Depth first: 1 on the path being walked, 2 once every unit below it is done.
    function walk(unit, path,    n, i, list, next_unit) {
        mark[unit] = 1
        n = split(edges[unit], list, " ")
        for (i = 1; i <= n; ++i) {
            next_unit = list[i]
            if (mark[next_unit] == 1) {
                print "circle: " path " -> " next_unit
                found = 1
            } else if (mark[next_unit] == 0) {
                walk(next_unit, path " -> " next_unit)
            }
        }
        mark[unit] = 2
    }
    END {
        for (unit in units) if (mark[unit] == 0) walk(unit, unit)
        if (found) exit 1
        count = 0
        for (unit in units) ++count
        print count " units, no circle"
    }'
