#!/usr/bin/env bash
# The real game on a 3840 x 2160 screen under openbox, as GNOME on X11 at
# 200 % leaves it: with Xft.dpi 192 in the X resource database, or GDK_SCALE
# 2, the window opens at twice 1024 x 768 and its size hints say so; with
# Xft.dpi 96 it opens at 1024 x 768. At either size the title shows whole and
# a click forms a mass under the pointer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_hidpi
trap stop_desktop EXIT
unset GDK_SCALE

# opens_at NAME WxH DPI [GDK_SCALE]: with that Xft.dpi (and GDK_SCALE), the
# game opens at that size, plays, and ends with Escape.
opens_at() {
    local name=$1 size=$2 hints
    echo "Xft.dpi: $3" | xrdb -nocpp -merge
    GDK_SCALE=${4:-} start_game "$game" "$artifacts"
    wait_for_window_size "$size"
    hints=$(xprop -id "$game_window" WM_NORMAL_HINTS)
    grep -q "minimum size: ${size/x/ by }" <<<"$hints" && grep -q "maximum size: ${size/x/ by }" <<<"$hints" ||
        fail "$name: the size hints do not hold the window at $size: $hints"
    play_in_given_window "$name" "$toy_button" images/toyinstructions.png
    quit_cleanly "$name"
    no_sanitizer_report "$artifacts" || fail "$name: the sanitizers reported"
}

start_display 3840x2160
start_desktop_program openbox-hidpi openbox
wait_for_window_manager
opens_at "Xft.dpi 192" 2048x1536 192
opens_at "Xft.dpi 96" 1024x768 96
opens_at "Xft.dpi 96, GDK_SCALE 2" 2048x1536 96 2
echo "desktop_hidpi: a 2048 x 1536 window at Xft.dpi 192 and at GDK_SCALE 2, 1024 x 768 at 96, each playing"
