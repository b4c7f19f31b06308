#!/usr/bin/env bash
# Game mode played to its end with real X input: clicks on a grid gather every
# rock into masses, each mass is carried onto the stream just beside the
# emitter, where the stream wears them all away; then the final score shows,
# a right click starts a new game, and Escape ends the program.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" game_over
trap stop_game EXIT

start_game "$game" "$artifacts"
play_to_game_over

# The banner stays in every frame of the game over, with nothing else white
# over it once a target lit at the end has gone.
sleep 3
screenshot "$artifacts/4-game-over.png"
banner_shown "$artifacts/4-game-over.png" ||
    fail "the banner did not stay (white in its boxes: $(banner_spans "$artifacts/4-game-over.png"))"
echo "banner (white count, left and right x of each line): $(banner_spans "$artifacts/4-game-over.png")"

# A right click starts a new game: the banner goes, 500 fresh rocks lie on the
# field, and a click gathers them into a mass again.
before=$(formed)
click 700 600 3
deadline=$((SECONDS + picture_wait_seconds))
while :; do
    screenshot "$artifacts/5-new-game.png"
    changed=$(changed_off_banner "$artifacts/4-game-over.png" "$artifacts/5-new-game.png")
    banner_absent "$artifacts/5-new-game.png" && [ "$changed" -gt 8000 ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "no new game after the right click: banner (white count, \
left and right x of each line) $(banner_spans "$artifacts/5-new-game.png"), $changed pixels changed"
    sleep 0.2
done
echo "pixels changed by the new game away from the banner and the stream: $changed"
click 700 600
for _ in $(seq 300); do
    [ "$(formed)" -gt "$before" ] && break
    sleep 0.1
done
[ "$(formed)" -gt "$before" ] || fail "a click in the new game formed no mass"
screenshot "$artifacts/6-new-mass.png"

quit_cleanly
trap - EXIT
echo "game over: reached in $((SECONDS - started)) s, banner shown, a right click started a new game"
