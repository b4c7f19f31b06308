#!/usr/bin/env bash
# Clicks sent the moment the window is in place, while the game is still
# loading behind its title: the title, the game button, the instructions and
# a point on the field must all take effect once it has loaded, in order, and
# the mass must form exactly at that point. A press acts where the pointer
# last moved, so the field press follows a real move there.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" early_clicks

# The game's data with the four screens it loads behind the title made four
# times as wide and high: loading them takes long enough that the clicks
# surely arrive while it goes on, even on a fast machine.
data=$(mktemp -d)
trap 'stop_game; rm -rf "$data"' EXIT
cp -r images audio fonts "$data/"
for screen in background toyinstructions gameinstructions choicescreen; do
    convert "images/$screen.png" -scale 400% "$data/images/$screen.png"
done
cd "$data"

field_point="307 307"
start_game "$game" "$artifacts" quick
burst_into_game_and_click $field_point
wait_for_line "$artifacts/stdout.txt" '^forming a new mass at ' 20 ||
    fail "no mass formed: not every early click took effect; stdout: $(cat "$artifacts/stdout.txt")"
expected="forming a new mass at $($pixels world-point $field_point) with mass of "
grep -q "^$expected" "$artifacts/stdout.txt" ||
    fail "the mass formed away from the clicked point: $(grep '^forming' "$artifacts/stdout.txt")"
quit_cleanly
no_sanitizer_report "$artifacts" || fail "the sanitizers found something"
echo "early clicks: $(grep '^forming' "$artifacts/stdout.txt")"
