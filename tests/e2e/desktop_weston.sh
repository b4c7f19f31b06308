#!/usr/bin/env bash
# The real game on Wayland, through XWayland: weston (its X11 back end, in a
# screen of the run's own) with XWayland; the game must open with its frame
# below weston's panel, draw the whole picture and take clicks at the world
# points drawn under the pointer. weston gives X clients no work area, and
# its screen here (1400 x 880) is too short for the window and its frame at
# the game's usual place, (100, 100).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_weston
trap stop_desktop EXIT

start_display 1600x900
start_weston weston --backend=x11-backend.so --width=1400 --height=880 --socket=orbivane-wayland

# weston's desktop shell keeps the top 32 rows for its panel, and the frame
# it draws round an X window reaches 26 rows above the window (title bar and
# border).
panel_height=32
frame_top=26

start_game "$game" "$artifacts"
wait_for_window_size 1024x768
read -r left top width height <<<"$(window_on_screen)"
echo "window ${width}x$height at $left,$top; its frame's top row $((top - frame_top)), the panel's last $((panel_height - 1))"
[ $((top - frame_top)) -ge "$panel_height" ] ||
    fail "the window's frame reaches under the panel: the window is at $left,$top"
[ $((top + height)) -le 880 ] && [ "$left" -ge 0 ] && [ $((left + width)) -le 1400 ] ||
    fail "the window is not wholly on weston's screen: ${width}x$height at $left,$top"
play_in_given_window weston "$toy_button" images/toyinstructions.png
quit_cleanly
echo "desktop_weston: the game opens under XWayland below the panel, draws whole and forms a mass under the pointer"
