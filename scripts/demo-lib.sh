# What the demo, make run and the screenshot script share; sourced, not run.
# Each of them keeps its own folder under build/ with its own Wine prefix.

root=$(cd "$(dirname "$0")/.." && pwd)
win32="$root/build/win32"
driver="$win32/tests/program/tarvolin-driver.exe"
simulator="$win32/capturesim/v3/V-Osprin.exe"

# The prefixes' Windows: win32, or win64 for 64-bit Windows, where the program
# runs under WOW64 beside a 64-bit shell (make demo WINEARCH=win64). Each has
# a prefix of its own, wineprefix or wineprefix64.
wine_arch=${WINEARCH:-win32}
case $wine_arch in
    win32) prefix_name=wineprefix ;;
    win64) prefix_name=wineprefix64 ;;
    *) echo "WINEARCH is $wine_arch; it must be win32 or win64" >&2; exit 1 ;;
esac
export WINEARCH="$wine_arch"

# A host path as Wine sees it: /work/x becomes Z:\work\x.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# The Wine environment of one prefix, kept apart from ~/.wine.
use_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml="
    "$root/scripts/wine-prefix" "$WINEPREFIX"
}

# Ends every Wine process of the prefix, ours and Wine's own services.
stop_wine() {
    timeout -k 5 30 wineserver -k >/dev/null 2>&1 || true
    timeout -k 5 30 wineserver -w >/dev/null 2>&1 || true
}

# One persistent wineserver for the whole run, and Wine's services started
# now, so that the first program does not wait for them.
start_wine() {
    wineserver -p >/dev/null 2>&1 || true
    timeout -k 5 120 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The driver, bounded in time; its CR LF line ends become LF. Its exit status
# is kept (a pipe would give the status of tr).
drv() {
    if drv_out=$(timeout -k 5 120 wine "$driver" "$@" </dev/null); then drv_status=0; else drv_status=$?; fi
    [ -z "$drv_out" ] || printf '%s\n' "$drv_out" | tr -d '\r'
    return $drv_status
}
# The same, its code page 932 texts turned into UTF-8.
drv_utf8() { drv "$@" | iconv -f CP932 -t UTF-8 -c; }

# Files made here to be read by the program are code page 932 with CR LF.
to_cp932() { sed 's/$/\r/' | iconv -f UTF-8 -t CP932; }

# V-Osprin found the way an installed copy is found: its App Paths entry.
register_capture_app() {
    timeout -k 5 60 wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\V-Osprin.exe' \
        /ve /d "$(winpath "$1")" /f >/dev/null 2>&1
}

# A local wall-clock time as the list file stores it, "HIGH|LOW" of its
# FILETIME, for the Unix time $1 (in the zone Wine uses too, the host's).
list_time() {
    offset=$(date -d "@$1" +%z)
    sign=${offset%????}
    hours=${offset#?}; hours=${hours%??}
    minutes=${offset#???}
    seconds=$(( (1$hours - 100) * 3600 + (1$minutes - 100) * 60 ))
    [ "$sign" = "-" ] && seconds=$(( -seconds ))
    ticks=$(( ($1 + seconds) * 10000000 + 116444736000000000 ))
    printf '%X|%X' $(( ticks >> 32 )) $(( ticks & 0xFFFFFFFF ))
}

# A screenshot of the screen area "LEFT TOP WIDTH HEIGHT" (all of it when the
# area is empty) into $1.
screenshot() {
    file=$1
    shift
    if [ $# -eq 4 ] && [ "$3" -gt 0 ] && [ "$4" -gt 0 ]; then
        import -window root -crop "$3x$4+$1+$2" +repage "$file"
    else
        import -window root "$file"
    fi
}
