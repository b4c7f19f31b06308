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
swap_counter="$3/libswap_counter.so"
[ -f "$swap_counter" ] || fail "no swap counter at $swap_counter"

still_seconds=10
most_still_swaps=2           # in still_seconds: a redraw or two asked for before the count began
most_still_cpu_percent=5     # of one core, over still_seconds
play_seconds=5
fewest_play_swaps_per_second=4   # far above a still screen's, even for a sanitized build under load
most_play_swaps_per_second=64    # the display's 60 Hz, with a little room for the clock's rounding

export ORBIVANE_SWAP_COUNT_FILE="$artifacts/swaps.txt"
# The sanitizers' runtime must come first among the libraries it is loaded
# with; a preloaded one comes before it, which does no harm here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
cover_pid=""
trap 'stop_game; [ -z "$cover_pid" ] || kill "$cover_pid" 2>/dev/null || true' EXIT
LD_PRELOAD="$swap_counter" start_game "$game" "$artifacts"

swaps() { tr -d ' \n' <"$ORBIVANE_SWAP_COUNT_FILE"; }
# User plus system time of all the game's threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }

# expect_still NAME: over still_seconds the game swaps and works next to nothing.
expect_still() {
    local swaps_before ticks_before started swapped percent
    sleep 1
    swaps_before=$(swaps) ticks_before=$(cpu_ticks) started=$(date +%s.%N)
    sleep "$still_seconds"
    swapped=$(($(swaps) - swaps_before))
    percent=$(echo "100 * ($(cpu_ticks) - $ticks_before) / $(getconf CLK_TCK) / ($(date +%s.%N) - $started)" | bc -l)
    printf '%s: %d swaps and %.1f%% of a core in %d s\n' "$1" "$swapped" "$percent" "$still_seconds"
    [ "$swapped" -le "$most_still_swaps" ] || fail "$1: $swapped swaps in $still_seconds s on a still screen"
    [ "$(echo "$percent < $most_still_cpu_percent" | bc -l)" -eq 1 ] ||
        fail "$1: the game used $percent % of a core on a still screen"
}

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
swaps_before=$(swaps)
sleep "$play_seconds"
rate=$((($(swaps) - swaps_before) / play_seconds))
echo "game: $rate swaps a second"
[ "$rate" -ge "$fewest_play_swaps_per_second" ] || fail "game: only $rate swaps a second in play"
[ "$rate" -le "$most_play_swaps_per_second" ] || fail "game: $rate swaps a second, faster than the display"

quit_cleanly
trap - EXIT
no_sanitizer_report "$artifacts" || fail "the sanitizers found something"
