#!/usr/bin/env bash
# The menu screens are still pictures: while one shows, the game draws it only
# when something changes it and otherwise costs next to nothing. Each is drawn
# again whole after the window is unmapped and mapped again and after another
# window covered it; a click moves on and the next screen is drawn; play keeps
# its frames coming at the display's pace. Swaps are counted from outside the
# game by a preloaded counter.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" still_screens
count_swaps "$3"

still_seconds=10
most_still_swaps=2           # in still_seconds: a redraw or two asked for before the count began
most_still_cpu_percent=5     # of one core, over still_seconds
play_seconds=5
fewest_play_swaps_per_second=4   # far above a still screen's, even for a sanitized build under load
most_play_swaps_per_second=64    # the display's 60 Hz, with a little room for the clock's rounding

cover_pid=""
trap 'stop_game; [ -z "$cover_pid" ] || kill "$cover_pid" 2>/dev/null || true' EXIT
LD_PRELOAD="$swap_counter" start_game "$game" "$artifacts"

# expect_still NAME: over still_seconds the game swaps and works next to nothing.
expect_still() { expect_idle "$1 still" "$still_seconds" "$most_still_swaps" "$most_still_cpu_percent"; }

# expect_same_picture NAME SHOT: the window comes to show SHOT again, to the pixel.
expect_same_picture() {
    local deadline=$((SECONDS + picture_wait_seconds)) differing
    until screenshot "$artifacts/$1.png" && differing=$(pixels_differing "$2" "$artifacts/$1.png") &&
        [ "$differing" = 0 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1: $differing pixels differ from $(basename "$2")"
        sleep 0.2
    done
}

# redrawn_after_expose NAME: unmapped and mapped again, then covered by
# another window and uncovered, the screen is drawn again as it was.
redrawn_after_expose() {
    xdotool windowunmap --sync "$game_window"
    xdotool windowmap --sync "$game_window"
    expect_same_picture "$1-mapped-again" "$artifacts/$1.png"
    xmessage -geometry 700x500+150+120 "covering the game" &
    cover_pid=$!
    until xdotool search --onlyvisible --name '^xmessage$' >/dev/null 2>&1; do sleep 0.1; done
    sleep 0.5
    kill "$cover_pid"
    wait "$cover_pid" 2>/dev/null || true
    cover_pid=""
    expect_same_picture "$1-uncovered" "$artifacts/$1.png"
    echo "$1: drawn again whole after an unmap and map, and after a cover"
}

expect_picture title images/titlescreen.png
expect_still title
redrawn_after_expose title

click $title_click
expect_picture choice images/choicescreen.png
expect_still choice
redrawn_after_expose choice

click $game_button
expect_picture game-instructions images/gameinstructions.png
expect_still game-instructions

click $instructions_click
sleep 1
expect_frames_at_display_pace "game" "$play_seconds" "$fewest_play_swaps_per_second" "$most_play_swaps_per_second"

quit_cleanly
trap - EXIT
no_sanitizer_report "$artifacts" || fail "the sanitizers found something"
