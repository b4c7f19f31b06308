#!/usr/bin/env bash
# The real game on a 1366 x 768 laptop panel beside a 1920 x 1080 monitor,
# tops aligned, on one 3286 x 1080 screen: with no window manager and under
# openbox the window, frame included, opens wholly on the monitor under the
# pointer, and a click lands on the world point drawn under it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_monitors
trap stop_desktop EXIT

laptop=(0 0 1366 768)
large=(1366 0 1920 1080)

# two_monitors: the laptop panel takes the screen's output, the large
# monitor is set beside it.
two_monitors() {
    start_display 3286x1080
    xrandr --setmonitor laptop 1366/344x768/194+0+0 screen >/dev/null
    xrandr --setmonitor large 1920/509x1080/286+1366+0 none >/dev/null
}

# opens_on NAME MONITOR...: with the pointer on the monitor, the game opens
# wholly on it.
opens_on() {
    local name=$1 frame
    shift
    xdotool mousemove $(($1 + 200)) $(($2 + 200))
    start_game "$game" "$artifacts"
    frame=$(frame_inside "$@") || fail "$name: the window with its frame spans $frame, off the monitor at $*"
    echo "$name: the window with its frame spans $frame"
}

# plays_on_both NAME: the game opens and plays on the laptop panel, then on
# the large monitor.
plays_on_both() {
    opens_on "$1, laptop" "${laptop[@]}"
    play_in_given_window "$1-laptop" "$toy_button" images/toyinstructions.png
    stop_game
    opens_on "$1, large monitor" "${large[@]}"
    play_in_given_window "$1-large" "$game_button" images/gameinstructions.png
    quit_cleanly "$1"
}

two_monitors
plays_on_both no-window-manager
stop_desktop

two_monitors
start_desktop_program openbox-monitors openbox
wait_for_window_manager
plays_on_both openbox
echo "desktop_monitors: on either monitor, with no window manager and under openbox, the window opens whole on the monitor under the pointer and plays"
