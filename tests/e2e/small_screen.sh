#!/usr/bin/env bash
# The real game on a 1366 x 768 laptop screen with no window manager: the
# window, which would reach 100 px below the screen at its usual place, is
# moved up just enough to show whole, keeps 1024 x 768, and plays as usual.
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
quit_with_escape
[ "$game_status" -eq 0 ] || fail "Escape ended the game with status $game_status"
echo "small_screen: the window shows whole at 100,0 on a 1366 x 768 screen and plays"
