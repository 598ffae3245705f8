#!/bin/sh
# The release of make dist, as a Windows user gets it:
#   dist_test.sh TARVOLIN_EXE DRIVER_EXE WINEPREFIX WORK_DIR
# packs it with scripts/dist.sh, unpacks it, and checks that its exe is the
# built one stripped (no symbol table, no debug sections, the same bytes as the
# built exe stripped here, the same link stamp) while the exe kept beside the
# zip is the built one byte for byte, symbols and all; that its guides are
# UTF-16 with a byte-order mark and CR LF, read back as their sources, and name
# what the program shows (every item of the tray menu, every outcome word); and
# that the stripped exe starts from the unpacked folder into the tray and exits
# in order.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$1
driver=$2
prefix=$3
work=$4

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
    what=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

rm -rf "$work"
mkdir -p "$work/out" "$work/unpacked"
made=$("$root/scripts/dist.sh" "$(dirname "$exe")" "$work/out") || { echo "FAILED: dist.sh" >&2; failed=1; finish; }
zip=$(printf '%s\n' "$made" | sed -n 1p)
symbols=$(printf '%s\n' "$made" | sed -n 2p)
check "the zip is named after the version" [ "$(basename "$zip")" = Tarvolin-1.04.zip ]
check "the zip unpacks" unzip -q "$zip" -d "$work/unpacked"

listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
check "the zip holds one folder with the exe and the two guides ($listing)" \
    [ "$listing" = "Tarvolin-1.04/ Tarvolin-1.04/Tarvolin.exe Tarvolin-1.04/readme_en.txt Tarvolin-1.04/readme_ja.txt " ]
folder="$work/unpacked/Tarvolin-1.04"
shipped="$folder/Tarvolin.exe"

# A 32-bit word of the COFF header: coff EXE OFFSET, OFFSET counted from the
# "PE\0\0" signature (8 the link stamp, 16 the count of symbols). A stripped
# exe still points past its sections: the string table there holds the long
# section names (".eh_frame"), so only the count tells.
coff() {
    pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tu4 -j$((pe + $2)) -N4 "$1" | tr -d ' '
}
debug_sections() { i686-w64-mingw32-objdump -h "$1" | grep -c ' \.debug_'; }
check "the exe kept for crash reports ($symbols) is the built one" cmp -s "$exe" "$symbols"
check "the built exe has its symbols ($(coff "$exe" 16)) and debug sections ($(debug_sections "$exe"))" \
    [ "$(coff "$exe" 16)" -gt 0 -a "$(debug_sections "$exe")" -gt 0 ]
check "the zip's exe has no symbols ($(coff "$shipped" 16))" [ "$(coff "$shipped" 16)" = 0 ]
check "the zip's exe has no debug sections ($(debug_sections "$shipped"))" [ "$(debug_sections "$shipped")" = 0 ]
check "the zip's exe carries the built exe's link stamp" [ "$(coff "$shipped" 8)" = "$(coff "$exe" 8)" ]
SOURCE_DATE_EPOCH=$(coff "$exe" 8) i686-w64-mingw32-strip --strip-all -o "$work/stripped.exe" "$exe"
check "the zip's exe is the built one stripped" cmp -s "$work/stripped.exe" "$shipped"

cr=$(printf '\r')
# The texts the guides must name: the tray menu's items, the outcome words,
# the reasons of a missed reservation, and the message of a list file that cannot be opened (quoted where the
# guides tell what file virtualization does).
names="$work/names.txt"
sed -n 's/^ *MENUITEM "\([^"]*\)".*/\1/p' "$root/ui/tarvolin.rc" >"$names"
sed -n 's/.*return "\(\/[^"]*\)";$/\1/p' "$root/reservations/reservation.cpp" >>"$names"
sed -n 's/^const char ListOpenFailedText\[\] = "\(.*\)";$/\1/p' "$root/reservations/list_file.cpp" >>"$names"
# Every reason a missed reservation's log line can give.
sed -n 's/^ *\(case Missed[A-Za-z]*\|default\): return "\(.*\)";$/\2/p' "$root/recorder/miss_reason.cpp" >>"$names"
check "menu items, outcome words, the list's message and the missed reasons were found ($(wc -l <"$names"))" [ "$(wc -l <"$names")" -ge 27 ]
# A guide as shipped: the UTF-16 byte-order mark, then UTF-16 little-endian
# text that decodes to the source, every line ended by CR LF. The names it
# must quote are looked for in code page 932, the bytes the program shows
# (the compiler turns its literals into 932 through the same iconv).
for lang in ja en; do
    guide="$folder/readme_$lang.txt"
    source="$root/docs/guide-$lang.txt"
    check "readme_$lang.txt is there" [ -s "$guide" ]
    mark=$(head -c 2 "$guide" | od -An -tx1 | tr -d ' ')
    check "readme_$lang.txt starts with the UTF-16 little-endian byte-order mark ($mark)" [ "$mark" = fffe ]
    decoded="$work/readme_$lang.utf8"
    check "readme_$lang.txt after its mark decodes as UTF-16 little-endian" \
        sh -c "tail -c +3 '$guide' | iconv -f UTF-16LE -t UTF-8 >'$decoded'"
    lines=$(tr -cd '\n' <"$decoded" | wc -c)
    crs=$(tr -cd '\r' <"$decoded" | wc -c)
    crlf=$(grep -c "$cr\$" "$decoded")
    check "readme_$lang.txt ends every line with CR LF and has no other CR ($lines lines, $crlf CR LF, $crs CR)" \
        [ "$lines" -gt 0 -a "$crlf" -eq "$lines" -a "$crs" -eq "$lines" ]
    sed "s/$cr\$//" "$decoded" >"$work/readme_$lang.lf"
    check "readme_$lang.txt is docs/guide-$lang.txt" sh -c "tr -d '\r' <'$source' | cmp -s - '$work/readme_$lang.lf'"
    cp932="$work/readme_$lang.cp932"
    check "readme_$lang.txt converts to code page 932" iconv -f UTF-8 -t CP932 "$decoded" -o "$cp932"
    while IFS= read -r name; do
        bytes=$(printf '%s' "$name" | iconv -f UTF-8 -t CP932)
        check "readme_$lang.txt names \"$name\"" env LC_ALL=C grep -qF -- "$bytes" "$cp932"
    done <"$names"
done

# The exe from the unpacked folder: into the tray, then "終了". Its settings
# file, written by the exit sequence, appears beside it, and the list it was
# given is saved back as it was.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
drv() { timeout -k 5 120 "$root/scripts/wine-run" "$prefix" "$driver" "$@" </dev/null | tr -d '\r'; }
list="$work/list.lst"
# 2031-01-01 21:00, once: nothing falls due while the test runs.
printf 'C:\\rec\\news.avi|1E21642|1DE90800|0|30|1|1\r\n' >"$list"
cp "$list" "$work/list.before"
pid=$(drv start "$(winpath "$folder/Tarvolin.exe")" "$(winpath "$list")")
check "the unpacked exe starts (pid '$pid')" [ -n "$pid" ]
if [ -n "$pid" ]; then
    check "it reaches the tray" drv wait-tray "$pid" 60 >/dev/null
    drv exit "$pid" >/dev/null
    code=$(drv wait-exit "$pid" 60)
    # "gone": it ended before the wait could open it, its code with it.
    check "it exits cleanly (code '$code')" [ "$code" = 0 -o "$code" = gone ]
    check "its settings file is written beside it" [ -s "$folder/Tarvolin.ini" ]
    check "its list is saved back as it was" cmp -s "$work/list.before" "$list"
fi
finish
