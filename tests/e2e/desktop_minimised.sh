#!/usr/bin/env bash
# The real game minimised in toy play under GNOME's mutter and KDE's kwin, on
# X11, each on a screen of its own, and under mutter as a headless Wayland
# compositor, through its XWayland. mutter keeps a minimised window mapped
# (WM_STATE Iconic, _NET_WM_STATE_HIDDEN), kwin unmaps it: either way, over
# ten seconds the game swaps no buffer and uses next to no CPU, and once
# restored its frames come again at the display's pace. Swaps are counted
# from outside the game by a preloaded counter, CPU time read from /proc.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_minimised
count_swaps "$3"
trap stop_desktop EXIT

hidden_seconds=10
most_hidden_cpu_percent=5        # of one core, over hidden_seconds
play_seconds=3
fewest_play_swaps_per_second=4   # far above a hidden window's none, even for a sanitized build under load
most_play_swaps_per_second=64    # the display's 60 Hz, with a little room for the clock's rounding

# wait_for_wm_state STATE: until the window manager says the window is in that
# ICCCM state (Normal, Iconic).
wait_for_wm_state() {
    local deadline=$((SECONDS + picture_wait_seconds))
    until xprop -id "$game_window" WM_STATE 2>/dev/null | grep -q "window state: $1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window is not $1: $(xprop -id "$game_window" WM_STATE)"
        sleep 0.1
    done
}

# minimised_costs_nothing NAME: in toy play, minimised, then restored.
minimised_costs_nothing() {
    local name=$1
    LD_PRELOAD="$swap_counter" start_game "$game" "$artifacts"
    expect_picture "$name-title" images/titlescreen.png
    click_picture $title_click
    click_picture $toy_button
    expect_picture "$name-instructions" images/toyinstructions.png
    click_picture $instructions_click
    expect_frames_at_display_pace "$name in play" "$play_seconds" \
        "$fewest_play_swaps_per_second" "$most_play_swaps_per_second"

    xdotool windowminimize "$game_window"
    wait_for_wm_state Iconic
    echo "$name: minimised, $(xwininfo -id "$game_window" | sed -n 's/.*Map State: //p'), $(xprop -id "$game_window" _NET_WM_STATE)"
    expect_idle "$name minimised" "$hidden_seconds" 0 "$most_hidden_cpu_percent"

    xdotool windowactivate "$game_window"
    wait_for_wm_state Normal
    wait_for_a_swap "$name restored"
    expect_frames_at_display_pace "$name restored" "$play_seconds" \
        "$fewest_play_swaps_per_second" "$most_play_swaps_per_second"
    forms_under_pointer "$name" 300 250
    quit_cleanly "$name"
    no_sanitizer_report "$artifacts" || fail "$name: the sanitizers reported"
}

start_display 1920x1080
start_session_window_manager mutter mutter --x11 --replace
wait_for_window_manager
minimised_costs_nothing mutter
stop_desktop

start_display 1920x1080
start_session_window_manager kwin kwin_x11 --replace
wait_for_window_manager
minimised_costs_nothing kwin
stop_desktop

start_mutter_on_wayland
wait_for_window_manager
minimised_costs_nothing mutter-wayland
echo "desktop_minimised: under mutter (X11 and Wayland) and kwin a minimised game swaps nothing and idles; restored, it plays on"
