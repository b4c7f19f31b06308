#!/usr/bin/env bash
# The real game under fluxbox on an 800 x 600 screen. fluxbox lists frame
# extents among what it supports but never tells them, so the game must not
# ask for them there and wait for an answer that never comes: the requests
# sent to the root window are watched from outside, and the game is seen to
# ask openbox, which answers, and never fluxbox. Its frame measured once
# drawn, the window must lie with that frame wholly inside the work area,
# clear of fluxbox's toolbar, and play with clicks landing on the points
# drawn under them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_fluxbox
trap stop_desktop EXIT

# count_frame_extents_requests NAME: starts the game once under the running
# window manager and sets requests to how many times it asked the window
# manager for frame extents, seen by a client of its own watching the root window.
count_frame_extents_requests() {
    local heard="$artifacts/requests-$1.txt"
    stdbuf -oL xev -root -event substructure -event property >"$heard" 2>&1 &
    local watcher=$!
    # The watch is on once it hears a property of the root window change.
    for _ in $(seq 100); do
        xprop -root -f ORBIVANE_WATCH 8s -set ORBIVANE_WATCH on
        grep -q ORBIVANE_WATCH "$heard" && break
        sleep 0.05
    done
    grep -q ORBIVANE_WATCH "$heard" || fail "the watch on the root window heard nothing: $(head -3 "$heard")"
    start_game "$game" "$artifacts"
    stop_game
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    requests=$(grep -c '_NET_REQUEST_FRAME_EXTENTS' "$heard" || true)
}

start_display 800x600
start_desktop_program openbox-small openbox
wait_for_window_manager
count_frame_extents_requests openbox
openbox_requests=$requests
[ "$openbox_requests" -gt 0 ] ||
    fail "the game sent openbox no request for frame extents, or the watch on the root window saw none"
stop_desktop 1

start_desktop_program fluxbox fluxbox
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= ' && break
    sleep 0.1
done
wait_for_window_manager
count_frame_extents_requests fluxbox
fluxbox_requests=$requests
echo "requests for frame extents: $openbox_requests to openbox, $fluxbox_requests to fluxbox"
[ "$fluxbox_requests" -eq 0 ] ||
    fail "the game asked fluxbox for frame extents $fluxbox_requests times; fluxbox never answers"

read -r -a work_area <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //' | tr -d , | cut -d' ' -f1-4)"
start_game "$game" "$artifacts"
frame=$(frame_inside "${work_area[@]}") ||
    fail "the window with its frame spans $frame, beyond the work area ${work_area[*]}"
echo "the window with its frame spans $frame, inside the work area ${work_area[*]}"
play_in_given_window fluxbox "$toy_button" images/toyinstructions.png
quit_cleanly
echo "desktop_fluxbox: not asked for frame extents, whole inside the work area, plays"
