#!/usr/bin/env bash
# The real game under openbox, a floating window manager, on screens of its
# own. On 1920 x 1080 the size hints say 1024 x 768 and nothing else, so
# maximising (from wmctrl and by a double click on the title bar) and an
# interactive resize leave the window 1024 x 768 without a single reshape to
# another size, the picture and the pointer agree, and closing the window
# from the window manager ends the game with status 0. On a 1366 x 768
# laptop screen, where 1024 x 768 and the title bar cannot both show, the
# window is made smaller and shows whole with its frame.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_openbox
trap stop_desktop EXIT

start_display 1920x1080
start_desktop_program openbox openbox
wait_for_window_manager
start_game "$game" "$artifacts"

hints=$(xprop -id "$game_window" WM_NORMAL_HINTS)
grep -q 'minimum size: 1024 by 768' <<<"$hints" && grep -q 'maximum size: 1024 by 768' <<<"$hints" ||
    fail "the size hints do not hold the window at 1024 x 768: $hints"
wait_for_window_size 1024x768

# Every size the window is given from here on, as the X server reports it.
stdbuf -oL xev -id "$game_window" -event structure >"$artifacts/structure-events.txt" 2>&1 &
desktop_pids+=($!)
sleep 0.5

wmctrl -i -r "$game_window" -b add,maximized_vert,maximized_horz
sleep 1
wmctrl -i -r "$game_window" -b remove,maximized_vert,maximized_horz
# The title bar is just above the window's top edge.
read -r left top _ <<<"$(window_on_screen)"
xdotool mousemove "$((left + 300))" "$((top - 8))" click --repeat 2 --delay 80 1
sleep 1
# openbox resizes a window dragged with Alt and the right button.
xdotool mousemove --window "$game_window" 1000 740 keydown alt mousedown 3
for step in $(seq 10); do
    xdotool mousemove --window "$game_window" $((1000 + step * 30)) $((740 + step * 20))
    sleep 0.05
done
xdotool mouseup 3 keyup alt
sleep 1
[ "$(window_size)" = "1024x768" ] || fail "the window is $(window_size) after maximise and resize"
other_sizes=$(grep -o 'width [0-9]*, height [0-9]*' "$artifacts/structure-events.txt" |
    grep -cv 'width 1024, height 768' || true)
[ "$other_sizes" -eq 0 ] || fail "the window was given another size $other_sizes times"

play_in_given_window openbox "$game_button" images/gameinstructions.png

wmctrl -i -c "$game_window"
for _ in $(seq 80); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
game_status=0
wait "$game_pid" || game_status=$?
[ "$game_status" -eq 0 ] || fail "closing from the window manager ended the game with status $game_status"
no_sanitizer_report "$artifacts" || fail "the sanitizers reported"
stop_desktop

start_display 1366x768
start_desktop_program openbox-laptop openbox
wait_for_window_manager
start_game "$game" "$artifacts"
frame_top=$(xprop -id "$game_window" _NET_FRAME_EXTENTS | sed 's/.*= //' | cut -d, -f3)
read -r left top width height <<<"$(window_on_screen)"
[ "$((top - frame_top))" -ge 0 ] && [ "$((top + height))" -le 768 ] && [ "$((left + width))" -le 1366 ] ||
    fail "on the laptop screen the window is ${width}x$height at $left,$top under a $frame_top px title bar"
play_in_given_window openbox-laptop "$toy_button" images/toyinstructions.png
quit_cleanly
echo "desktop_openbox: on the laptop screen ${width}x$height at $left,$top, whole with its frame"
echo "desktop_openbox: hints hold 1024 x 768 through maximise and resize ($(grep -c ConfigureNotify "$artifacts/structure-events.txt") configure events, none resized), picture and pointer agree, closed with status 0"
