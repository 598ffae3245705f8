#!/bin/sh
# make fuzz: runs every fuzz target for a while, all at once, each over its
# own working corpus (build/fuzz/work/<target>, kept between runs) and the
# committed seeds (fuzz/corpus/<target>, only read). Inputs that make a
# target fail land in build/fuzz/artifacts/<target>/; once the fault is fixed,
# copy them to fuzz/crashes/<target>/, which make test replays.
# run.sh <fuzz build folder> <seconds per target>
set -eu
build=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=$(tr ';' ' ' <"$build/fuzz_targets.txt")
logs="$build/logs"
mkdir -p "$logs"

echo "Fuzzing each target for $seconds s (FUZZ_SECONDS), all at once; logs in $logs/"
pids=""
for t in $targets; do
    mkdir -p "$build/work/$t" "$build/artifacts/$t"
    dict=""
    [ -f "$here/dict/$t.dict" ] && dict="-dict=$here/dict/$t.dict"
    # shellcheck disable=SC2086
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t/" $dict "$build/work/$t" "$here/corpus/$t" \
        >"$logs/$t.log" 2>&1 &
    pids="$pids $!"
done
status=0
for pid in $pids; do wait "$pid" || status=1; done

printf '%-22s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft found
for t in $targets; do
    log="$logs/$t.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    found=$(find "$build/artifacts/$t" -type f | wc -l)
    note="none"
    [ "$found" -gt 0 ] && note="$found input(s) in $build/artifacts/$t/"
    printf '%-22s %12s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$note"
    [ "$found" -gt 0 ] && status=1
done
exit $status
