#!/usr/bin/env bash
# Toy mode in the real game under real X input: a click on open field forms a
# mass (with its console line), the mass bends the stream, a drag moves it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" playfield
trap stop_game EXIT

start_game "$game" "$artifacts"
click $title_click
click $toy_button
click $instructions_click
sleep 1.5
screenshot "$artifacts/1-straight-stream.png"

# Pixel (307, 307) maps to the world point (-20.01953125, 45.01953125).
click 307 307
wait_for_line "$artifacts/stdout.txt" '^forming a new mass at -20.0195, 45.0195 with mass of [0-9.]*$' 10 ||
    fail "no console line for the click: $(cat "$artifacts/stdout.txt")"
sleep 2.5
screenshot "$artifacts/2-mass-bends-stream.png"
expect_different "$artifacts/1-straight-stream.png" "$artifacts/2-mass-bends-stream.png"

# The straight stream runs along the middle row; the mass above it pulls it
# off that line to its right.
straight=$(stream_pixels "$artifacts/1-straight-stream.png" 560 378 440 12)
bent=$(stream_pixels "$artifacts/2-mass-bends-stream.png" 560 378 440 12)
echo "stream pixels on the straight line right of the mass: $straight before, $bent after"
[ "$straight" -gt 200 ] || fail "the straight stream did not show ($straight pixels)"
[ "$bent" -lt $((straight / 2)) ] || fail "the stream did not bend ($bent of $straight pixels stayed)"

drag 307 307 700 200 12
sleep 0.5
screenshot "$artifacts/3-mass-dragged.png"
moved_from=$(pixels_differing "$artifacts/2-mass-bends-stream.png" "$artifacts/3-mass-dragged.png")
[ "${moved_from%.*}" -gt 1000 ] || fail "the drag changed nothing on screen"
[ "$(grep -c '^forming a new mass' "$artifacts/stdout.txt")" -eq 1 ] ||
    fail "the drag started another formation: $(cat "$artifacts/stdout.txt")"

quit_with_escape
trap - EXIT
[ "$game_status" -eq 0 ] || fail "Escape ended the game with status $game_status"
echo "playfield: mass formed at the clicked point, stream bent, drag moved it"
