#!/usr/bin/env bash
# The real game under openbox while the screen changes under it, as a laptop
# leaving its dock does: a 2560 x 1080 screen shown on two monitors, the game
# opened on the right one, then the screen alone at 1280 x 1024 and at
# 800 x 600, then docked again. After each change the window soon lies whole
# on the screen, frame included, and a click forms a mass at the world point
# drawn under the pointer. A window the player moved, still whole on its
# monitor, is left where they put it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_screen_change
trap stop_desktop EXIT

left=(0 0 1280 1080)
right=(1280 0 1280 1080)

# docked: the two monitors side by side on the screen's one output at 2560 x 1080.
docked() {
    xrandr --output screen --mode 2560x1080
    xrandr --setmonitor left 1280/338x1080/286+0+0 screen >/dev/null
    xrandr --setmonitor right 1280/338x1080/286+1280+0 none >/dev/null
}

# undocked WIDTH HEIGHT: the monitors gone, the output alone at that mode.
undocked() {
    xrandr --delmonitor right >/dev/null
    xrandr --delmonitor left >/dev/null
    xrandr --output screen --mode "${1}x$2"
}

# add_mode WIDTH HEIGHT: a mode of that size the output can be set to (Xvfb
# takes any timings).
add_mode() {
    xrandr --newmode "${1}x$2" 0 "$1" 0 0 0 "$2" 0 0 0
    xrandr --addmode screen "${1}x$2"
}

# comes_whole_on NAME X Y W H: waits until the window with its frame lies
# wholly inside that area.
comes_whole_on() {
    local name=$1 deadline=$((SECONDS + picture_wait_seconds)) started spans
    shift
    started=$(date +%s%N)
    until spans=$(frame_inside "$@"); do
        [ "$SECONDS" -lt "$deadline" ] || fail "$name: the window with its frame spans $spans, off $*"
        sleep 0.05
    done
    echo "$name: whole after $((($(date +%s%N) - started) / 1000000)) ms, the window with its frame spans $spans, $(window_size)"
}

start_display 2560x1080
add_mode 1280 1024
add_mode 800 600
docked
start_desktop_program openbox-screen-change openbox
wait_for_window_manager
xdotool mousemove 2000 500
start_game "$game" "$artifacts"
comes_whole_on "docked, on the right" "${right[@]}"
play_in_given_window docked "$toy_button" images/toyinstructions.png

undocked 1280 1024
comes_whole_on "undocked at 1280 x 1024" 0 0 1280 1024
forms_under_pointer "undocked at 1280 x 1024" 700 250

xrandr --output screen --mode 800x600
comes_whole_on "undocked at 800 x 600" 0 0 800 600
forms_under_pointer "undocked at 800 x 600" 300 550

# Docked again, the window made small for 800 x 600 has room for its own
# size again on the monitor it is on.
docked
wait_for_window_size 1024x768
comes_whole_on "docked again, on the left" "${left[@]}"
forms_under_pointer "docked again" 700 550

# Moved by the player onto the right monitor, the window stays where they
# put it through a change that leaves it whole there (the left monitor made
# shorter). Nothing tells when the game has looked at that change, so the
# check waits out the game's answer, a few tenths of a second, with room.
xdotool windowmove "$game_window" 1500 250
deadline=$((SECONDS + picture_wait_seconds))
until read -r moved_x _ <<<"$(window_on_screen)" && [ "$moved_x" -gt 1280 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window did not move to the right monitor: $(window_on_screen)"
    sleep 0.05
done
moved=$(window_on_screen)
xrandr --delmonitor left >/dev/null
xrandr --setmonitor left 1280/338x1024/271+0+0 screen >/dev/null
sleep 2
[ "$(window_on_screen)" = "$moved" ] ||
    fail "moved by the player: the window went from $moved to $(window_on_screen) on a change that left it whole"
echo "moved by the player: left at $moved through a change that left it whole"

# Undocked then, its monitor gone, it is placed again on the screen.
undocked 1280 1024
comes_whole_on "moved by the player, then undocked" 0 0 1280 1024
forms_under_pointer "moved by the player, then undocked" 500 550

quit_cleanly
no_sanitizer_report "$artifacts" || fail "the sanitizers reported"
echo "desktop_screen_change: through undocking to 1280 x 1024 and 800 x 600 and docking again the window stays whole and clicks land"
