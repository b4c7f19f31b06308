#!/usr/bin/env bash
# The real game under icewm, a re-parenting window manager with a taskbar,
# launched 30 times in a row on a desktop of its own: every window must be
# mapped, managed (listed by the window manager) and playable, a click
# forming a mass, and Escape must end the game. The first launch also checks
# what a taskbar reads to name the window: its class, which the menu entry's
# StartupWMClass must match, its process id and its icons.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" desktop_icewm
trap stop_desktop EXIT

launches=30

# check_window_names: _NET_WM_NAME, WM_CLASS, _NET_WM_PID and _NET_WM_ICON as xprop reads them.
check_window_names() {
    local title class pid icons
    title=$(xprop -id "$game_window" _NET_WM_NAME)
    [ "$title" = '_NET_WM_NAME(UTF8_STRING) = "Orbivane"' ] || fail "the window's title: $title"
    class=$(xprop -id "$game_window" WM_CLASS)
    [ "$class" = 'WM_CLASS(STRING) = "orbivane", "Orbivane"' ] || fail "the window's class: $class"
    pid=$(xprop -id "$game_window" _NET_WM_PID)
    [ "$pid" = "_NET_WM_PID(CARDINAL) = $game_pid" ] || fail "the window's process: $pid (the game is $game_pid)"
    icons=$(xprop -id "$game_window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    [ "$icons" = "Icon (64 x 64) Icon (128 x 128) " ] || fail "the window's icons: '$icons'"
    echo "names: $title; $class; $pid; icons $icons"
}

# form_a_mass LAUNCH: from the title, into toy mode, a click on the field
# must form a mass under the pointer.
form_a_mass() {
    click_picture $title_click
    click_picture $toy_button
    click_picture $instructions_click
    forms_under_pointer "launch $1" 300 250
}

start_display 1600x900
start_desktop_program icewm icewm
wait_for_window_manager
for launch in $(seq "$launches"); do
    start_game "$game" "$artifacts"
    wmctrl -l | grep -qi "^$(printf '0x%08x' "$game_window") " ||
        fail "launch $launch: the window manager lists no game window: $(wmctrl -l)"
    [ "$launch" -eq 1 ] && check_window_names
    [ "$launch" -eq 1 ] && echo "window: $(window_on_screen)(left top width height)"
    form_a_mass "$launch"
    quit_cleanly "launch $launch"
    no_sanitizer_report "$artifacts" || fail "launch $launch: the sanitizers reported"
done
entry_class=$(sed -n 's/^StartupWMClass=//p' dist/orbivane.desktop.in)
[ "$entry_class" = Orbivane ] ||
    fail "the menu entry's StartupWMClass is '$entry_class', the window's class Orbivane"
echo "desktop_icewm: $launches launches in a row, every window shown, managed and forming a mass"
