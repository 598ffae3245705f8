#!/bin/sh
# The texts the clang-built fuzz targets see are the product's bytes:
# 1. every string literal of the core, compiled by g++ with
#    -fexec-charset=CP932 and by clang from the escaped copies, gives the
#    same bytes;
# 2. clang's own lexer finds no literal with a non-ASCII byte in anything the
#    fuzz build compiles (the escaped copies and the fuzz targets), so no
#    text can reach a target as UTF-8.
# check_texts.sh <g++ table> <clang table> <clang++> <file>...
set -eu
gxx_table=$1 clang_table=$2 clang=$3
shift 3

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$gxx_table" >"$out/gxx"
"$clang_table" >"$out/clang"
if ! cmp -s "$out/gxx" "$out/clang"; then
    echo "cp932_texts: clang's literal bytes differ from g++'s (line = literal, g++ then clang):" >&2
    diff "$out/gxx" "$out/clang" | head -20 >&2
    exit 1
fi
count=$(wc -l <"$out/gxx")
[ "$count" -gt 0 ] || { echo "cp932_texts: no literals in the table" >&2; exit 1; }

status=0
for file in "$@"; do
    "$clang" -cc1 -dump-raw-tokens -x c++ "$file" 2>"$out/tokens" >/dev/null || true
    if LC_ALL=C grep -aE "^[a-z0-9_]*(string_literal|char_constant) '.*[$(printf '\200-\377')]" "$out/tokens" >"$out/bad"; then
        echo "cp932_texts: $file has a literal that is not plain ASCII:" >&2
        cat "$out/bad" >&2
        status=1
    fi
done
[ $status = 0 ] && echo "cp932_texts: $count literals identical in g++ and clang; $# files free of UTF-8 literals"
exit $status
