#!/usr/bin/env bash
# The real game under fluxbox on an 800 x 600 screen. fluxbox lists frame
# extents among what it supports but never tells them, so no start may wait
# for that answer: the window must show about as soon as under openbox on
# the same screen in the same run (the quickest of three launches each, less
# than 100 ms apart; not judged for the sanitized build, whose start-up is
# slower throughout), and, its frame measured once drawn, lie with that frame
# wholly inside the work area, clear of fluxbox's toolbar, and play with
# clicks landing on the points drawn under them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_fluxbox
trap stop_desktop EXIT

launches=3
allowed_ms=100

# quickest_start: sets quickest to the fewest milliseconds to a shown window over the launches.
quickest_start() {
    quickest=999999
    for _ in $(seq "$launches"); do
        start_game_timed "$game" "$artifacts"
        [ "$shown_ms" -lt "$quickest" ] && quickest=$shown_ms
        stop_game
    done
}

start_display 800x600
start_desktop_program openbox-small openbox
wait_for_window_manager
quickest_start
openbox_ms=$quickest
stop_desktop 1

start_desktop_program fluxbox fluxbox
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= ' && break
    sleep 0.1
done
wait_for_window_manager
quickest_start
fluxbox_ms=$quickest
echo "quickest start to a shown window: openbox $openbox_ms ms, fluxbox $fluxbox_ms ms"
built_with_sanitizers || [ "$fluxbox_ms" -lt $((openbox_ms + allowed_ms)) ] ||
    fail "under fluxbox the window shows after $fluxbox_ms ms, under openbox after $openbox_ms ms"

read -r -a work_area <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //' | tr -d , | cut -d' ' -f1-4)"
start_game "$game" "$artifacts"
frame=$(frame_inside "${work_area[@]}") ||
    fail "the window with its frame spans $frame, beyond the work area ${work_area[*]}"
echo "the window with its frame spans $frame, inside the work area ${work_area[*]}"
play_in_given_window fluxbox "$toy_button" images/toyinstructions.png
quit_with_escape
[ "$game_status" -eq 0 ] || fail "Escape ended the game with status $game_status"
echo "desktop_fluxbox: shown $((fluxbox_ms - openbox_ms)) ms after openbox's quickest, whole inside the work area, plays"
