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

# start_session_window_manager NAME COMMAND...: the window manager on a
# session bus of its own, as a desktop session runs it; the pid kept for the
# run's end is the window manager's own, which dbus-run-session does not
# hand a signal on to.
start_session_window_manager() {
    local name=$1 pid_file="$artifacts/$1.pid"
    shift
    export XDG_RUNTIME_DIR="$artifacts/runtime-$name"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    dbus-run-session -- sh -c 'echo $$ >"$0.part" && mv "$0.part" "$0" && exec "$@"' "$pid_file" "$@" \
        >"$artifacts/$name.log" 2>&1 &
    for _ in $(seq 100); do [ -s "$pid_file" ] && break; sleep 0.1; done
    [ -s "$pid_file" ] || fail "$name did not start: $(tail -5 "$artifacts/$name.log")"
    desktop_pids+=("$(cat "$pid_file")")
}

# start_mutter_on_wayland: mutter as a headless Wayland compositor with one
# 1920 x 1080 virtual monitor; returns once its XWayland, on a display number
# mutter picks, is made the current display with its authority file.
start_mutter_on_wayland() {
    local log="$artifacts/mutter-wayland.log" xwayland_display=""
    start_session_window_manager mutter-wayland mutter --wayland --headless \
        --virtual-monitor 1920x1080 --wayland-display=orbivane-mutter
    for _ in $(seq 100); do
        xwayland_display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log")
        [ -n "$xwayland_display" ] && break
        sleep 0.1
    done
    [ -n "$xwayland_display" ] || fail "mutter started no XWayland: $(tail -5 "$log")"
    export DISPLAY=$xwayland_display
    XAUTHORITY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
    export XAUTHORITY
}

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
    click_field_in_given_window "$name"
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
