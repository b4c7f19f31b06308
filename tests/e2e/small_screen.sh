#!/usr/bin/env bash
# The real game on screens too small for it with no window manager. On a
# 1366 x 768 laptop screen the window, which would reach 100 px below the
# screen at its usual place, is moved up just enough to show whole, keeps
# 1024 x 768, and plays as usual. On an 800 x 600 screen it is made
# 800 x 600 at the corner, stays so through every reshape, and plays with
# clicks landing on the points drawn under them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" small_screen
trap stop_desktop EXIT

start_display 1366x768
start_game "$game" "$artifacts"
wait_for_window_size 1024x768
read -r left top _ <<<"$(window_on_screen)"
[ "$left,$top" = "100,0" ] || fail "the window is at $left,$top, not 100,0"
play_in_given_window small-screen "$game_button" images/gameinstructions.png
quit_cleanly
echo "small_screen: the window shows whole at 100,0 on a 1366 x 768 screen and plays"
stop_desktop

start_display 800x600
start_game "$game" "$artifacts"
wait_for_window_size 800x600
play_in_given_window tiny-screen "$toy_button" images/toyinstructions.png
# By now the game has answered every reshape; it still lies wholly on the screen.
read -r left top width height <<<"$(window_on_screen)"
[ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le 800 ] && [ $((top + height)) -le 600 ] ||
    fail "on the 800 x 600 screen the window is ${width}x$height at $left,$top"
quit_cleanly
echo "small_screen: on an 800 x 600 screen the window stays ${width}x$height at $left,$top, whole, and plays"
