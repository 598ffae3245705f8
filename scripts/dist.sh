#!/bin/sh
# Packs the release a Windows user takes: dist.sh WIN32_BUILD OUT_DIR makes
# OUT_DIR/Tarvolin-X.YY.zip with one folder Tarvolin-X.YY holding Tarvolin.exe
# stripped of its symbols and debug information, and the user guides
# (docs/guide-*.txt) as Notepad on any Windows from 7 on reads them, whatever
# its language: UTF-16 little-endian with a byte-order mark, CR LF. The exe as
# built, symbols and all, is kept beside the zip as
# OUT_DIR/Tarvolin-X.YY-symbols/Tarvolin.exe: the shipped exe's sections sit at
# the same addresses, so an address from a user's crash report resolves
# against it (addr2line -e, gdb). Prints the zip's path, then that exe's.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
out=$2
strip=${STRIP:-i686-w64-mingw32-strip}

exe="$build/Tarvolin.exe"
[ -f "$exe" ] || { echo "dist: no $exe; build the win32 build first" >&2; exit 1; }
command -v "$strip" >/dev/null || { echo "dist: no $strip (MinGW binutils; make setup installs them)" >&2; exit 1; }

# The version the About box shows ("Ver 1.04") names the release.
major=$(sed -n 's/^#define TARVOLIN_VERSION_MAJOR \([0-9]*\)$/\1/p' "$root/ui/version.h")
minor=$(sed -n 's/^#define TARVOLIN_VERSION_MINOR \([0-9]*\)$/\1/p' "$root/ui/version.h")
[ -n "$major" ] && [ -n "$minor" ] || { echo "dist: cannot read the version from ui/version.h" >&2; exit 1; }
name=Tarvolin-$(printf '%d.%02d' "$major" "$minor")

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage="$out/.stage"
symbols="$out/$name-symbols"
rm -rf "$stage" "$out/$name.zip" "$symbols"
mkdir -p "$stage/$name" "$symbols"
cp "$exe" "$symbols/Tarvolin.exe"
# strip stamps its output with the time it runs unless SOURCE_DATE_EPOCH says
# otherwise: give it the link time from the exe's COFF header (TimeDateStamp,
# 8 bytes past the "PE\0\0" signature that e_lfanew at 0x3C points to), so the
# shipped exe carries the same stamp as the exe its symbols are in, and the
# same build always strips to the same bytes.
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
stamp=$(od -An -tu4 -j$((pe + 8)) -N4 "$exe" | tr -d ' ')
SOURCE_DATE_EPOCH=$stamp "$strip" --strip-all -o "$stage/$name/Tarvolin.exe" "$exe"
for lang in ja en; do
    guide="$root/docs/guide-$lang.txt"
    # The guides quote the program's texts, which are code page 932: a
    # character that code page cannot hold is a slip, and stops the release.
    iconv -f UTF-8 -t CP932 "$guide" >/dev/null || { echo "dist: docs/guide-$lang.txt has a character code page 932 cannot hold" >&2; exit 1; }
    # Without a byte-order mark Notepad guesses the encoding, and on a Windows
    # whose ANSI code page is not 932 the Japanese labels that the English
    # guide quotes come out as garbage. The UTF-16 mark tells every Notepad
    # from Windows 7 on.
    readme="$stage/$name/readme_$lang.txt"
    printf '\377\376' >"$readme"
    sed 's/\r$//; s/$/\r/' "$guide" | iconv -f UTF-8 -t UTF-16LE >>"$readme"
done
(cd "$stage" && zip -q -X -r "$out/$name.zip" "$name")
rm -rf "$stage"
echo "$out/$name.zip"
echo "$symbols/Tarvolin.exe"
