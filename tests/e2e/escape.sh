#!/usr/bin/env bash
# Escape ends the real game with status 0, on the title, on each menu screen
# and after the game is over, and the game prints nothing but its formation
# lines (none before a game).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" escape
trap stop_game EXIT

# Each case: a name, then the way there from the title.
to_title() { expect_picture title images/titlescreen.png; }
to_choice() {
    click $title_click
    expect_picture choice images/choicescreen.png
}
to_game_instructions() {
    to_choice
    click $game_button
    expect_picture game-instructions images/gameinstructions.png
}
to_toy_instructions() {
    to_choice
    click $toy_button
    expect_picture toy-instructions images/toyinstructions.png
}
to_game_over() { play_to_game_over; }

cases=(title choice game_instructions toy_instructions game_over)
root=$artifacts
for name in "${cases[@]}"; do
    artifacts="$root/$name"
    mkdir -p "$artifacts"
    start_game "$game" "$artifacts"
    "to_$name"
    quit_cleanly "$name"
    if [ "$name" = game_over ]; then
        ! grep -qv '^forming a new mass at ' "$artifacts/stdout.txt" ||
            fail "$name: printed besides the formation lines: $(grep -v '^forming' "$artifacts/stdout.txt" | head -c 300)"
    else
        [ ! -s "$artifacts/stdout.txt" ] || fail "$name: printed $(head -c 300 "$artifacts/stdout.txt")"
    fi
    no_sanitizer_report "$artifacts" || fail "$name"
    echo "$name: Escape ended the game with status 0; printed $(wc -l <"$artifacts/stdout.txt") formation lines and nothing else"
done
trap - EXIT
