#!/usr/bin/env bash
# No font in the source tree presents itself as Comfortaa unless it is the
# game's copy of Comfortaa Bold, byte for byte: the font's licence (SIL OFL
# 1.1) reserves that name for the original, so a test font derived from it
# (a subset, a damaged copy) must carry a name of its own. Every file is
# scanned, whatever its extension, with fontconfig's fc-scan, which reads the
# family, full and PostScript names from the name table.
# Usage: tests/package/font_names.sh SOURCE_DIR
set -euo pipefail
cd "$1"
reserved=Comfortaa
original=fonts/BEWARE__.TTF

scanned=$(mktemp)
trap 'rm -f "$scanned"' EXIT
find . \( -name .git -o -path ./build -o -name 'obj-*' -o -path ./debian/.debhelper \) -prune -o \
    -type f -print0 | sort -z | xargs -0 fc-scan --format '%{file}\t%{family}\t%{fullname}\t%{postscriptname}\n' \
    >"$scanned"
grep -q "^\./$original	.*$reserved" "$scanned" || { echo "FAIL: $original does not call itself $reserved" >&2; exit 1; }

fonts=0 renamed=0
while IFS=$'\t' read -r file names; do
    fonts=$((fonts + 1))
    if grep -qi "$reserved" <<<"$names"; then
        cmp -s "$file" "$original" ||
            { echo "FAIL: $file differs from $original but calls itself $reserved: $names" >&2; exit 1; }
    else
        renamed=$((renamed + 1))
    fi
done <"$scanned"
echo "$fonts fonts: $((fonts - renamed)) identical to $original, $renamed under names without $reserved"
