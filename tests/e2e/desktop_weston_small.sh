#!/usr/bin/env bash
# The real game on weston with a 1024 x 768 output (its X11 back end, in a
# screen of the run's own, whose input XWayland takes), through XWayland. weston gives X clients no work area and tells no frame,
# so the window, 1024 x 768 at first, is fitted once its frame is drawn: the
# window and its title bar must then lie wholly on the output, below
# weston's panel, and clicks land on the points drawn under them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_weston_small
trap stop_desktop EXIT

output_width=1024
output_height=768
# weston's desktop shell keeps the top 32 rows for its panel, and the frame
# it draws round an X window reaches 26 rows above the window.
panel_height=32
frame_top=26

start_display 1280x1024
start_weston weston-small --backend=x11-backend.so --width=$output_width \
    --height=$output_height --socket=orbivane-wayland-small

start_game "$game" "$artifacts"
read -r left top width height <<<"$(window_on_screen)"
echo "window ${width}x$height at $left,$top; its title bar's top row $((top - frame_top))"
[ $((top - frame_top)) -ge "$panel_height" ] && [ "$left" -ge 0 ] &&
    [ $((left + width)) -le $output_width ] && [ $((top + height)) -le $output_height ] ||
    fail "the window and its title bar are not wholly on the output: ${width}x$height at $left,$top"
play_in_given_window weston-small "$toy_button" images/toyinstructions.png
quit_cleanly
echo "desktop_weston_small: ${width}x$height at $left,$top, whole on the 1024 x 768 output with its title bar, plays"
