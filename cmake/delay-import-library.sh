#!/usr/bin/env bash
# Makes a delay-import library from a system import library, exporting the same functions:
#   delay-import-library.sh <nm> <dlltool> <import-library.a> <out.a>
# The program links it in the import library's place, so the DLL is loaded on first call
# rather than by the loader before the program's first instruction.
set -euo pipefail
nm=$1
dlltool=$2
input=$3
output=$4
work=$(mktemp -d "${output%/*}/delay.XXXXXX")
trap 'rm -rf "$work"' EXIT
dll=$("$dlltool" --identify "$input")
{
    echo "LIBRARY \"$dll\""
    echo "EXPORTS"
    "$nm" "$input" | sed -n 's/^[0-9a-f]* I __imp_\(.*\)$/\1/p' | sort -u
} >"$work/exports.def"
"$dlltool" --input-def "$work/exports.def" --output-delaylib "$work/out.a" \
    --dllname "$dll"
mv "$work/out.a" "$output"
