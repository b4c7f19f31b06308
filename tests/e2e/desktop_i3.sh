#!/usr/bin/env bash
# The real game under i3, a tiling window manager, on screens of its own: the
# fixed size hints float the window at 1024 x 768; tiled or fullscreen it is
# given another size, and the whole picture must still show, the drawn mode
# buttons work and a click form a mass under the pointer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_i3
trap stop_desktop EXIT

i3_config="$artifacts/i3.config"
printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$i3_config"

# i3_command COMMAND: applied to the game's window.
i3_command() {
    i3-msg "[id=$game_window] $1" >/dev/null || fail "i3 refused: $1"
}

# case SCREEN NAME I3_COMMAND WINDOW_SIZE: one screen, both mode buttons.
run_case() {
    local screen=$1 name=$2 command=$3 size=$4 mode
    start_display "$screen"
    start_desktop_program i3 i3 -c "$i3_config"
    wait_for_window_manager
    for mode in game toy; do
        start_game "$game" "$artifacts"
        [ -n "$command" ] && i3_command "$command"
        wait_for_window_size "$size"
        if [ "$mode" = game ]; then
            play_in_given_window "$name-game" "$game_button" images/gameinstructions.png
        else
            play_in_given_window "$name-toy" "$toy_button" images/toyinstructions.png
        fi
        quit_cleanly "$name"
    done
    stop_desktop
}

run_case 1600x900 floating "" 1024x768
run_case 1600x900 tiled "floating disable" 1596x880
run_case 1600x900 fullscreen "fullscreen enable" 1600x900
run_case 800x600 small-fullscreen "fullscreen enable" 800x600
echo "desktop_i3: floating, tiled and fullscreen windows all play as drawn"
