#!/usr/bin/env bash
# The real game under X: its window, the size it keeps, the way through the
# menus into a game, and Escape.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" foundation
trap stop_game EXIT

start_game "$game" "$artifacts"
[ "$(xdotool getwindowname "$game_window")" = "Orbivane" ] || fail "window title"
[ "$(window_size)" = "1024x768" ] || fail "window opened at $(window_size)"

screenshot "$artifacts/1-title.png"
# With no window manager the server resizes the window at once; the game
# then asks for its own size back.
xdotool windowsize "$game_window" 640 480
wait_for_window_size 1024x768

click $title_click
wait_for_change "$artifacts/1-title.png" "$artifacts/2-choice.png"

click $game_button
wait_for_change "$artifacts/2-choice.png" "$artifacts/3-game-instructions.png"

click $instructions_click
wait_for_change "$artifacts/3-game-instructions.png" "$artifacts/4-game.png"
# The stream moves on from frame to frame.
wait_for_change "$artifacts/4-game.png" "$artifacts/5-game-later.png" 20

quit_cleanly
trap - EXIT
# A signal stops it too (the audio library must not swallow SIGTERM).
start_game "$game" "$artifacts"
kill -TERM "$game_pid"
still_running() {
    local state
    state=$(ps -o stat= -p "$game_pid" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
}
for _ in $(seq 30); do
    still_running || break
    sleep 0.1
done
if still_running; then
    kill -KILL "$game_pid"
    fail "SIGTERM did not end the game"
fi
status=0
wait "$game_pid" || status=$?
[ "$status" -eq 143 ] || fail "the game ended with status $status on SIGTERM"
echo "foundation: window, resize, menus, game, Escape and SIGTERM all as expected"
