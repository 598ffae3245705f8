#!/bin/sh
# make soak: the real Tarvolin.exe under Wine for about forty minutes, with the
# capture simulator installed as V-Osprin and 30 one-minute reservations, some
# back to back. By default (SOAK_MODE=combined, tests/soak/wine_combined_soak.cpp)
# up to three behaviours a reservation are sent through the simulator's
# commands at the unlucky moments, the exit among them, and the rules of
# tests/soak/soak_rules.h are checked over the list, rec\, the log and the
# simulator's click log. SOAK_MODE=single (tests/soak/wine_soak.cpp) injects
# one fault a reservation and checks every outcome, file and log line against
# it. Exits non-zero on any rule break or mismatch.
#
#   SOAK_COUNT  reservations (30; 3 for a quick run of about four minutes)
#   SOAK_SEED   the seed that picks the behaviours, leads and kinds (1)
#   SOAK_MODE   combined (default) or single
set -eu
. "$(dirname "$0")/demo-lib.sh"

count=${SOAK_COUNT:-30}
seed=${SOAK_SEED:-1}
case $count in ''|*[!0-9]*|0) echo "soak: SOAK_COUNT must be a positive number" >&2; exit 2 ;; esac
case $seed in ''|*[!0-9]*) echo "soak: SOAK_SEED must be a number" >&2; exit 2 ;; esac
mode=${SOAK_MODE:-combined}
case $mode in
    combined) soak_name=tarvolin-combined-soak.exe ;;
    single) soak_name=tarvolin-soak.exe ;;
    *) echo "soak: SOAK_MODE must be combined or single" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

soak_exe="$win32/tests/soak/$soak_name"
for exe in "$win32/Tarvolin.exe" "$simulator" "$soak_exe"; do
    [ -f "$exe" ] || { echo "soak: $exe is missing; run make soak (it builds it)" >&2; exit 1; }
done

# A folder of its own, emptied but for the prefix; the programs are copies,
# so the build may change while the soak runs.
soak="$root/build/soak"
mkdir -p "$soak"
find "$soak" -mindepth 1 -maxdepth 1 ! -name "wineprefix*" -exec rm -rf {} +
cp "$win32/Tarvolin.exe" "$soak/Tarvolin.exe"
cp "$simulator" "$soak/V-Osprin.exe"
cp "$soak_exe" "$soak/$soak_name"

use_prefix "$soak/$prefix_name"
trap stop_wine EXIT
trap 'exit 130' INT TERM
start_wine

# Each reservation takes at most two minutes, whatever its fault.
bound=$((count * 120 + 600))
# Printed as it goes, in UTF-8; the soak's exit status is kept beside.
{
    code=0
    timeout -k 10 "$bound" wine "$soak/$soak_name" "$(winpath "$soak")" "$count" "$seed" </dev/null || code=$?
    echo "$code" >"$soak/soak.status"
} | while IFS= read -r line; do
    printf '%s\n' "$line" | tr -d '\r' | iconv -f CP932 -t UTF-8 -c
done | tee "$soak/soak.out"
status=$(cat "$soak/soak.status" 2>/dev/null || echo 1)
if [ -f "$soak/Tarvolin.log" ]; then
    iconv -f CP932 -t UTF-8 -c "$soak/Tarvolin.log" | tr -d '\r' >"$soak/Tarvolin.log.txt"
    echo "the log (UTF-8): $soak/Tarvolin.log.txt"
fi
if [ "$status" -eq 0 ]; then
    if [ "$mode" = single ]; then echo "soak: every outcome, file and log line as expected"; else echo "soak: no rule broken (seed $seed)"; fi
else
    echo "soak: failed (exit status $status; see above)" >&2
    exit 1
fi
