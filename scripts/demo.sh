#!/bin/sh
# make demo: Tarvolin records three reservations for real, under Wine, against
# the capture simulator installed as V-Osprin.exe. One records cleanly, one
# has V-Osprin fail in the middle (Tarvolin restarts it into a second file),
# and a daily one moves on to tomorrow. It ends the program through its tray
# menu, prints what happened, and exits non-zero when an outcome is not the
# expected one. Needs the win32 build (Tarvolin, the simulator, the driver).
set -eu
. "$(dirname "$0")/demo-lib.sh"

if [ -z "${DISPLAY:-}" ]; then
    # No display: a virtual one, gone when the demo ends.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

for exe in "$win32/Tarvolin.exe" "$simulator" "$driver"; do
    [ -f "$exe" ] || { echo "demo: $exe is missing; run make demo (it builds it)" >&2; exit 1; }
done

demo="$root/build/demo"
rec="$demo/rec"
shots="$demo/screenshots"
list="$demo/demo.lst"
# Everything of the last run goes, except the prefix, which takes a while to make.
mkdir -p "$demo"
find "$demo" -mindepth 1 -maxdepth 1 ! -name "wineprefix*" -exec rm -rf {} +
mkdir -p "$rec" "$shots"

use_prefix "$demo/$prefix_name"
trap stop_wine EXIT
trap 'exit 130' INT TERM
start_wine

cp "$win32/Tarvolin.exe" "$demo/Tarvolin.exe"
cp "$simulator" "$demo/V-Osprin.exe"
register_capture_app "$demo/V-Osprin.exe"
# The simulator's start-up file beside it: its recordings grow by 50 kB a second.
printf '[Simulator]\r\nBytesPerSecond=50000\r\n' >"$demo/V-Osprin.sim.ini"
# The log on, numbered file names, and the camera-link box cleared at launch.
# The window opens beside V-Osprin's rather than under it.
printf '[Program]\r\nLog=Yes\r\nSerial=Yes\r\n[Window]\r\nUncheckDVCam=Yes\r\nLeft=560\r\nTop=0\r\nRight=1040\r\nBottom=300\r\n' \
    >"$demo/Tarvolin.ini"

# Three one-minute reservations, 35 s apart: each one that falls due while
# another records starts when that one ends, and still ends on time.
now=$(date +%s)
first=$((now + 15))
clean="$rec/clean.avi"
trouble="$rec/trouble.avi"
daily="$rec/daily.avi"
daily_start=$(list_time $((first + 70)))
{
    printf '%s|%s|0|1|1|1\n' "$(winpath "$clean")" "$(list_time $first)"
    printf '%s|%s|0|1|1|2\n' "$(winpath "$trouble")" "$(list_time $((first + 35)))"
    printf '%s|%s|0|1|2|3\n' "$(winpath "$daily")" "$daily_start"
} | to_cp932 >"$list"
cp "$list" "$demo/demo.lst.before"
last_end=$((first + 70 + 60))

echo "== Tarvolin demo: three reservations due from $(date -d "@$first" +%H:%M:%S), the last ending $(date -d "@$last_end" +%H:%M:%S)"
pid=$(drv start "$(winpath "$demo/Tarvolin.exe")" "$(winpath "$list")")
case $pid in ''|*[!0-9]*) echo "demo: Tarvolin did not start" >&2; exit 1 ;; esac
drv wait-tray "$pid" 60 || { echo "demo: Tarvolin did not settle in the tray" >&2; exit 1; }
echo "Tarvolin runs (process $pid) in the tray; V-Osprin starts before the first recording."

# The rows as "name|kind/result" lines.
rows() { drv_utf8 cells "$pid" | awk -F' [|] ' '{ n = $1; sub(/.*\\/, "", n); print n "|" $5 }'; }
settled() {
    printf '%s\n' "$1" | grep -q '^clean.avi|一回/' &&
    printf '%s\n' "$1" | grep -q '^trouble.avi|一回/' &&
    ! printf '%s\n' "$1" | grep -q '録画中' &&
    [ "$(date +%s)" -gt "$last_end" ]
}

failed_at=""
trouble_seen=""
window_shot=""
last_line=""
last_print=0
while :; do
    t=$(date +%s)
    cells=$(rows)
    title=$(drv_utf8 title "$pid")
    status=${title#Velmor Osprin Recorder / }
    recording=$(printf '%s\n' "$cells" | awk -F'|' '$2 ~ /録画中/ { print $1 }')
    # Due next: the first row with no outcome yet that is not being recorded.
    next=$(printf '%s\n' "$cells" | awk -F'|' '$2 !~ /\// { print $1; exit }')
    [ -n "$next" ] || next="-"
    [ -n "$recording" ] || recording="-"
    line="next: $next | recording: $recording | $status"
    key="$next $recording"
    if [ "$key" != "$last_line" ] || [ $((t - last_print)) -ge 5 ]; then
        printf '[%s] %s\n' "$(date +%H:%M:%S)" "$line"
        last_line=$key
        last_print=$t
    fi

    # Twelve seconds into trouble.avi, V-Osprin's recording fails with a box.
    if [ "$recording" = "trouble.avi" ] && [ -z "$failed_at" ]; then
        [ -n "$trouble_seen" ] || trouble_seen=$t
        if [ $((t - trouble_seen)) -ge 12 ]; then
            answer=$(drv sim 12 "ディスクへの書き込みに失敗しました。録画を停止します。" || true)
            echo "[$(date +%H:%M:%S)] V-Osprin is told to fail the recording (answer ${answer:-none})"
            failed_at=$t
        fi
    fi

    # The main window with the list, once the daily one records.
    if [ "$recording" = "daily.avi" ] && [ -z "$window_shot" ]; then
        window_shot="$shots/main-window.png"
        drv open "$pid" >/dev/null || echo "demo: the window did not open" >&2
        sleep 1
        # shellcheck disable=SC2046
        screenshot "$window_shot" $(drv rect "$pid" main)
        echo "[$(date +%H:%M:%S)] screenshot of the main window: $window_shot"
        drv close "$pid" >/dev/null || true
    fi

    if settled "$cells"; then break; fi
    if [ "$t" -gt $((last_end + 60)) ]; then
        echo "demo: the reservations did not settle in time" >&2
        break
    fi
    sleep 1
done

# "終了" from the tray menu, chosen with the keyboard as a user would.
echo "== ending Tarvolin through its tray menu"
menu_shot="$shots/tray-menu.png"
exit_way=""
code=""
if drv menu "$pid"; then
    sleep 0.7
    # shellcheck disable=SC2046
    screenshot "$menu_shot" $(drv rect "$pid" menu)
    echo "screenshot of the tray menu: $menu_shot"
    # Up from no selection is the last item, "終了".
    how=$(drv menu-keys "$pid" up return || true)
    if code=$(drv wait-exit "$pid" 60); then exit_way="menu, keys $how"; fi
fi
if [ -z "$exit_way" ]; then
    echo "demo: the menu could not be driven; posting its exit command instead" >&2
    drv exit "$pid"
    code=$(drv wait-exit "$pid" 60) && exit_way="exit command posted (WM_COMMAND 30001)"
fi
echo "Tarvolin ended (${exit_way:-it did not end}), exit code ${code:-none}"

echo
echo "== event log (Tarvolin.log)"
[ -f "$demo/Tarvolin.log" ] && iconv -f CP932 -t UTF-8 -c "$demo/Tarvolin.log" | tr -d '\r'
echo
echo "== list file before"
iconv -f CP932 -t UTF-8 -c "$demo/demo.lst.before" | tr -d '\r'
echo "== list file after"
iconv -f CP932 -t UTF-8 -c "$list" | tr -d '\r'
echo
echo "== recorded files"
ls -l "$rec" | awk 'NR > 1 { printf "%10d  %s\n", $5, $9 }'
echo
echo "== screenshots"
for f in "$window_shot" "$menu_shot"; do [ -n "$f" ] && [ -f "$f" ] && echo "$f"; done

# The outcomes, from the list the program saved at its exit.
problems=0
check() {
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
    else
        echo "FAIL $1: $3, expected $2"
        problems=$((problems + 1))
    fi
}
field() { iconv -f CP932 -t UTF-8 -c "$list" | tr -d '\r' | awk -F'|' -v n="$1" -v f="$2" '$1 ~ n { print $f }'; }
echo
echo "== outcomes"
check "clean.avi finished (once + Finished = 8193)" 8193 "$(field 'clean[.]avi$' 6)"
check "trouble.avi interrupted (once + Interrupted = 16385)" 16385 "$(field 'trouble[.]avi$' 6)"
check "daily.avi finished (daily + Finished = 8194)" 8194 "$(field 'daily[.]avi$' 6)"
to_ticks() { h=${1%|*}; l=${1#*|}; echo $(( (0x$h << 32) + 0x$l )); }
moved=""
after_start="$(field 'daily[.]avi$' 2)|$(field 'daily[.]avi$' 3)"
case $after_start in
    *[!0-9A-Fa-f\|]*|'|'*|*'|') ;;
    *) moved=$(( ($(to_ticks "$after_start") - $(to_ticks "$daily_start")) / 10000000 )) ;;
esac
check "daily.avi moved on by one day (seconds)" 86400 "$moved"
check "files of clean.avi" 1 "$(ls "$rec" | grep -c '^clean_...\.avi$' || true)"
check "files of trouble.avi (restarted into a second)" 2 "$(ls "$rec" | grep -c '^trouble_...\.avi$' || true)"
check "files of daily.avi" 1 "$(ls "$rec" | grep -c '^daily_...\.avi$' || true)"
check "ended through the tray menu" yes "$(case $exit_way in menu*) echo yes ;; *) echo no ;; esac)"
check "exit code" 0 "$code"
if [ "$problems" -ne 0 ]; then
    echo "demo: $problems outcome(s) not as expected" >&2
    exit 1
fi
echo "demo: every outcome as expected"
