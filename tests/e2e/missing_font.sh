#!/usr/bin/env bash
# The real game started where its font is missing: it must stop before its
# main loop with the font error on stderr and status 1, not an abort, a core
# dump or (in the sanitized build) a sanitizer report.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" missing_font

# Everything the game reads at start-up except fonts/.
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
for data in images audio; do
    [ -d "$data" ] && cp -r "$data" "$run_dir/"
done

# An abort or a crash would show as 134 or 139 here; no core file is wanted.
status=0
(cd "$run_dir" && ulimit -c 0 && timeout 20 "$game" >"$artifacts/stdout.txt" 2>"$artifacts/stderr.txt") ||
    status=$?

expected="FT_New_Face failed (there is probably a problem with your font file)"
[ "$status" -eq 1 ] || fail "exit status $status, expected 1; stderr: $(cat "$artifacts/stderr.txt")"
grep -Fxq "$expected" "$artifacts/stderr.txt" || fail "stderr lacks the font error: $(cat "$artifacts/stderr.txt")"
no_sanitizer_report "$artifacts" || fail "the sanitizers reported"
echo "missing font: status 1 and \"$expected\" on stderr"
