#!/usr/bin/env bash
# Toy mode in the real game under real X input: a click on open field forms a
# mass (with its console line), the mass bends the stream, a drag moves it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" playfield
trap stop_game EXIT

start_game "$game" "$artifacts"
walk_into toy

# The straight stream runs along the middle row, right of where the mass will
# stand; the mass above it pulls it off that line.
straight_line=(560 378 440 12)
wait_for_stream_pixels() {
    local shot=$1 want=$2 deadline=$((SECONDS + picture_wait_seconds))
    while :; do
        screenshot "$shot"
        stream=$(stream_pixels "$shot" "${straight_line[@]}")
        [ "$want" = more ] && [ "$stream" -gt 200 ] && return 0
        [ "$want" = fewer ] && [ "$stream" -lt $((straight / 2)) ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
wait_for_stream_pixels "$artifacts/1-straight-stream.png" more ||
    fail "the straight stream did not show ($stream pixels)"
straight=$stream

# Pixel (307, 307) maps to the world point (-20.01953125, 45.01953125).
click 307 307
wait_for_line "$artifacts/stdout.txt" '^forming a new mass at -20.0195, 45.0195 with mass of [0-9.]*$' 10 ||
    fail "no console line for the click: $(cat "$artifacts/stdout.txt")"
wait_for_stream_pixels "$artifacts/2-mass-bends-stream.png" fewer ||
    fail "the stream did not bend ($stream of $straight pixels stayed)"
echo "stream pixels on the straight line right of the mass: $straight before, $stream after"

drag 307 307 700 200 12
wait_for_change "$artifacts/2-mass-bends-stream.png" "$artifacts/3-mass-dragged.png"
[ "$(grep -c '^forming a new mass' "$artifacts/stdout.txt")" -eq 1 ] ||
    fail "the drag started another formation: $(cat "$artifacts/stdout.txt")"

quit_cleanly
trap - EXIT
echo "playfield: mass formed at the clicked point, stream bent, drag moved it"
