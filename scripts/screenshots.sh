#!/bin/sh
# make screenshots: Tarvolin under Wine in a virtual display with a sample
# list; PNGs of its main window, the editor with a row loaded, the file chooser
# with its drive panel, the tray menu, the About box and the after-recording dialog in build/screenshots/,
# at 96, 144 and 192 DPI (NAME-96dpi.png ...), each DPI in a Wine prefix of its
# own with the same settings file, one a 96-DPI run stored.
# Needs the win32 build (Tarvolin and the driver).
set -eu
. "$(dirname "$0")/demo-lib.sh"

if [ -z "${TARVOLIN_SCREENSHOTS_XVFB:-}" ]; then
    # Always a virtual display of its own: the pictures do not depend on the
    # user's desktop, and nothing shows up on it.
    export TARVOLIN_SCREENSHOTS_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

for exe in "$win32/Tarvolin.exe" "$driver"; do
    [ -f "$exe" ] || { echo "screenshots: $exe is missing; run make screenshots (it builds it)" >&2; exit 1; }
done

out="$root/build/screenshots"
work="$out/program"
mkdir -p "$out"
rm -rf "$work" "$out"/*.png
mkdir -p "$work"

cp "$win32/Tarvolin.exe" "$work/Tarvolin.exe"
# Two options on, so that the menu shows its check marks; the rectangle of a
# 96-DPI run, large enough there for the whole list (at the higher DPIs the
# program widens it to fit the dialog).
printf '[Program]\r\nLog=Yes\r\nSerial=Yes\r\nTrackSize=Yes\r\nAfterRecording=C:\\tools\\encode.bat\r\n[Window]\r\nUncheckDVCam=Yes\r\nLeft=0\r\nTop=0\r\nRight=640\r\nBottom=380\r\n' \
    >"$work/Tarvolin.ini.96"

# Every start lies days ahead, so that nothing falls due (nor starts
# V-Osprin) while the pictures are taken. The outcomes are the ones of an
# earlier occurrence.
at() { list_time "$(date -d "$1" +%s)"; }
list="$work/sample.lst"
{
    printf 'D:\\録画\\ニュース.avi|%s|10|30|1|1\n' "$(at '2 days 19:00')"
    printf 'D:\\録画\\天気予報.avi|%s|0|5|8194|2\n' "$(at '2 days 06:55')"
    printf 'D:\\録画\\drama.avi|%s|30|54|16395|3\n' "$(at 'next wednesday 21:00')"
    printf 'D:\\録画\\anime.avi|%s|5|30|32781|4\n' "$(at 'next sunday 08:30')"
    printf 'D:\\録画\\concert.avi|%s|60|120|4097|5\n' "$(at '5 days 18:30')"
    printf 'D:\\録画\\深夜映画.avi|%s|0|150|5|6\n' "$(at 'next wednesday 23:40')"
    printf 'D:\\録画\\old.avi|%s|0|45|0|7\n' "$(at '7 days 12:00')"
} | to_cp932 >"$list"

# One DPI: its prefix (LogPixels, which Wine reads as each process starts),
# Tarvolin started and every picture taken, Tarvolin ended, Wine stopped.
shoot() {
    dpi=$1
    if [ "$dpi" = 96 ]; then use_prefix "$out/$prefix_name"; else use_prefix "$out/$prefix_name-dpi$dpi"; fi
    wineserver -p >/dev/null 2>&1 || true
    timeout -k 10 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
        </dev/null >/dev/null 2>&1 || { echo "screenshots: could not set LogPixels to $dpi" >&2; exit 1; }
    start_wine
    # Each run starts from the 96-DPI run's settings, not the last one's.
    cp "$work/Tarvolin.ini.96" "$work/Tarvolin.ini"

    pid=$(drv start "$(winpath "$work/Tarvolin.exe")" "$(winpath "$list")")
    case $pid in ''|*[!0-9]*) echo "screenshots: Tarvolin did not start" >&2; exit 1 ;; esac
    drv wait-tray "$pid" 60 || { echo "screenshots: Tarvolin did not settle in the tray" >&2; exit 1; }

    # Waits until the window has been drawn, then takes it.
    take() {
        sleep 1
        file="$out/$1-${dpi}dpi.png"
        shift
        screenshot "$file" "$@"
        echo "$file"
    }

    # The icon in the tray (Wine's own, under a virtual display).
    # shellcheck disable=SC2046
    take tray-icon $(drv rect "$pid" tray)

    drv open "$pid"
    # shellcheck disable=SC2046
    take main-window $(drv rect "$pid" main)
    # A row chosen: its reservation fills the editor above the list.
    drv select "$pid" 2 || { echo "screenshots: the editor did not load the row" >&2; exit 1; }
    # shellcheck disable=SC2046
    take editor $(drv rect "$pid" main)
    # The file chooser with the drive panel under it.
    drv chooser "$pid" || { echo "screenshots: the file chooser did not open" >&2; exit 1; }
    sleep 1
    # shellcheck disable=SC2046
    take file-chooser $(drv rect "$pid" chooser)
    drv chooser-cancel "$pid"
    drv close "$pid"

    drv menu "$pid"
    # shellcheck disable=SC2046
    take tray-menu $(drv rect "$pid" menu)
    drv menu-keys "$pid" escape >/dev/null

    drv about "$pid"
    # shellcheck disable=SC2046
    take about-box $(drv rect "$pid" about)
    drv about-close "$pid"

    drv after-recording "$pid" || { echo "screenshots: the after-recording dialog did not open" >&2; exit 1; }
    # shellcheck disable=SC2046
    take after-recording $(drv rect "$pid" after-recording)
    drv after-recording-close "$pid"

    # "終了" from the tray menu, as in the demo.
    drv menu "$pid"
    drv menu-keys "$pid" up return >/dev/null
    drv wait-exit "$pid" 60 >/dev/null || { echo "screenshots: Tarvolin did not exit" >&2; exit 1; }
    stop_wine
}

trap stop_wine EXIT
trap 'exit 130' INT TERM
for dpi in 96 144 192; do shoot "$dpi"; done
