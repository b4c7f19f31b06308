#!/usr/bin/env bash
# A window manager killed outright leaves the root naming its own window,
# which died with it (fluxbox's start does the same for a moment). The
# toolkit reads that window as it starts: the game must start all the same,
# show its title, and end with status 0 on Escape.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" vanished_window_manager
trap stop_desktop EXIT
start_display 1024x768
start_desktop_program openbox openbox
wait_for_window_manager
kill -KILL "${desktop_pids[-1]}"
wait "${desktop_pids[-1]}" 2>/dev/null || true
unset 'desktop_pids[-1]'
named=$(xprop -root _NET_SUPPORTING_WM_CHECK)
[[ "$named" == *"window id"* ]] || fail "the root names no window manager's window: $named"

start_game "$game" "$artifacts"
expect_picture title images/titlescreen.png
quit_cleanly
[ ! -s "$artifacts/stderr.txt" ] || fail "the game wrote to stderr: $(head -5 "$artifacts/stderr.txt")"
echo "vanished_window_manager: started under a root naming a dead window manager's window ($named), Escape exited 0"
