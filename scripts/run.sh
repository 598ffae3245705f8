#!/bin/sh
# make run: Tarvolin under Wine on your display, for trying it out, with the
# capture simulator installed as V-Osprin.exe. Its folder is build/run/ (the
# program, its settings and log, the list Tarvolin.lst, recordings in rec/).
# Everything of the run's Wine ends with Tarvolin.
set -eu
. "$(dirname "$0")/demo-lib.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "run: DISPLAY is not set; Tarvolin needs a display to show its tray icon and window" >&2
    echo "run: (make demo runs it in a virtual display instead)" >&2
    exit 1
fi
for exe in "$win32/Tarvolin.exe" "$simulator"; do
    [ -f "$exe" ] || { echo "run: $exe is missing; run make run (it builds it)" >&2; exit 1; }
done

run="$root/build/run"
mkdir -p "$run/rec"
use_prefix "$run/$prefix_name"
trap stop_wine EXIT
trap 'exit 130' INT TERM
# On a desktop the window manager frames and moves the windows (the prefix
# starts out with them unmanaged, as a virtual display without one needs).
timeout -k 5 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1 || true

cp "$win32/Tarvolin.exe" "$run/Tarvolin.exe"
cp "$simulator" "$run/V-Osprin.exe"
register_capture_app "$run/V-Osprin.exe"

# The list and the settings are kept from run to run. The first run gets two
# reservations to watch (one in two minutes, a daily one two minutes after
# it), the log on and numbered file names.
list="$run/Tarvolin.lst"
if [ ! -f "$list" ]; then
    now=$(date +%s)
    {
        printf '%s|%s|0|1|1|1\n' "$(winpath "$run/rec/試し.avi")" "$(list_time $((now + 120)))"
        printf '%s|%s|5|1|2|2\n' "$(winpath "$run/rec/daily.avi")" "$(list_time $((now + 240)))"
    } | to_cp932 >"$list"
fi
if [ ! -f "$run/Tarvolin.ini" ]; then
    printf '[Program]\r\nLog=Yes\r\nSerial=Yes\r\n' >"$run/Tarvolin.ini"
fi

echo "Tarvolin runs in the tray (click its icon for the menu; 開く opens the window, 終了 ends it)."
echo "Its folder: $run"
timeout -k 10 "${TARVOLIN_RUN_TIMEOUT:-86400}" wine "$run/Tarvolin.exe" "$(winpath "$list")" </dev/null || true
echo "Tarvolin has ended."
