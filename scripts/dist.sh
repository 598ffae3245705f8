#!/bin/sh
# Packs the release a Windows user takes: dist.sh WIN32_BUILD OUT_DIR makes
# OUT_DIR/Tarvolin-X.YY.zip with one folder Tarvolin-X.YY holding Tarvolin.exe
# as built and the user guides (docs/guide-*.txt) as Notepad on a Japanese
# Windows reads them: code page 932, CR LF, no byte-order mark.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
out=$2

exe="$build/Tarvolin.exe"
[ -f "$exe" ] || { echo "dist: no $exe; build the win32 build first" >&2; exit 1; }

# The version the About box shows ("Ver 1.04") names the release.
major=$(sed -n 's/^const int VersionMajor = \([0-9]*\);$/\1/p' "$root/ui/about_box.cpp")
minor=$(sed -n 's/^const int VersionMinor = \([0-9]*\);$/\1/p' "$root/ui/about_box.cpp")
[ -n "$major" ] && [ -n "$minor" ] || { echo "dist: cannot read the version from ui/about_box.cpp" >&2; exit 1; }
name=Tarvolin-$(printf '%d.%02d' "$major" "$minor")

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage="$out/.stage"
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/$name"
cp "$exe" "$stage/$name/Tarvolin.exe"
for lang in ja en; do
    # iconv fails on a character code page 932 cannot hold, and so does the release.
    sed 's/\r$//; s/$/\r/' "$root/docs/guide-$lang.txt" | iconv -f UTF-8 -t CP932 >"$stage/$name/readme_$lang.txt"
done
(cd "$stage" && zip -q -X -r "$out/$name.zip" "$name")
rm -rf "$stage"
echo "$out/$name.zip"
