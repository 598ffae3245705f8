#!/bin/sh
# Runs a fuzz target once over every file in the given folders (missing
# folders are skipped): its seeds and the reproducers of faults it found.
# Fails when any input makes it fail.
# replay.sh <target> <folder>...
set -eu
target=$1
shift
files=$(for folder in "$@"; do if [ -d "$folder" ]; then find "$folder" -type f | sort; fi; done)
[ -n "$files" ] || { echo "replay: no inputs for $target" >&2; exit 1; }
# shellcheck disable=SC2086
exec "$target" -rss_limit_mb=2048 -timeout=60 $files
