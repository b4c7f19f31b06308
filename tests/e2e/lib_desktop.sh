# The end-to-end library's desktops, each of a run's own: an X display at a
# chosen size, a window manager or a Wayland compositor on it, and checks of
# the game in whatever window it was given. Sourced by lib.sh.

desktop_pids=()

# start_display WIDTHxHEIGHT: a fresh Xvfb of that size, made the current
# display. The server picks a free display number itself and writes it once
# it listens, so runs beside other X servers never race for one.
start_display() {
    start_xvfb "$1"
    export DISPLAY=$new_display
}

# start_xvfb WIDTHxHEIGHT: a fresh Xvfb of that size on a display number the
# server picks free itself, so runs side by side never collide; sets
# new_display once it answers. It stops with the desktop.
start_xvfb() {
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
    new_display=":$(tr -d '\n' <"$number_file")"
    rm -f "$number_file"
    [ "$new_display" != ":" ] || fail "Xvfb told no display number"
    for _ in $(seq 100); do DISPLAY=$new_display xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "Xvfb on $new_display did not answer"
}

# start_desktop_program NAME COMMAND...: runs a part of the desktop (a window
# manager, a sound server) in the background until the run ends; its output
# goes to the artifacts.
start_desktop_program() {
    local name=$1
    shift
    "$@" >"$artifacts/$name.log" 2>&1 &
    desktop_pids+=($!)
}

# wait_for_window_manager: until a window manager has announced itself on the root window.
wait_for_window_manager() {
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "no window manager came up on $DISPLAY"
}

# stop_desktop [FIRST]: stops the game and then the desktop's parts from
# the FIRST started (0: all of them, the display last), newest first.
stop_desktop() {
    local first=${1:-0} index
    stop_game
    for ((index = ${#desktop_pids[@]} - 1; index >= first; index--)); do
        kill "${desktop_pids[index]}" 2>/dev/null || true
        wait "${desktop_pids[index]}" 2>/dev/null || true
    done
    desktop_pids=("${desktop_pids[@]:0:first}")
}

# window_on_screen: "left top width height" of the game's window, in screen
# pixels (xdotool's position counts a window manager's frame twice).
window_on_screen() {
    xwininfo -id "$game_window" | sed -n -e 's/.*Absolute upper-left X: *//p' \
        -e 's/.*Absolute upper-left Y: *//p' -e 's/^ *Width: *//p' -e 's/^ *Height: *//p' |
        tr '\n' ' '
}

# wait_for_window_size WxH: until the game's window has that size. The
# picture checks then wait for the first frame drawn at it.
wait_for_window_size() {
    local deadline=$((SECONDS + picture_wait_seconds))
    until [ "$(window_size)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window is $(window_size), not $1"
        sleep 0.1
    done
}

# click_picture PX PY: a real move to, then a click on, the window pixel
# where picture pixel (PX, PY) is drawn in the window as it is now.
click_picture() {
    local size
    size=$(window_size)
    click $($pixels window-pixel "${size%x*}" "${size#*x}" "$1" "$2")
}

# expect_picture NAME IMAGE: the window comes to show IMAGE whole, fitted and
# centred, with black bars.
expect_picture() {
    local deadline=$((SECONDS + picture_wait_seconds))
    until screenshot "$artifacts/$1.png" &&
        $pixels shows-picture "$artifacts/$1.png" "$2" >"$artifacts/$1.txt"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1: $(cat "$artifacts/$1.txt")"
        sleep 0.2
    done
}

# forms_under_pointer NAME PX PY: in play, in a window of whatever size, a
# click where picture pixel (PX, PY) is drawn forms a new mass (one more
# console line than before it), at the world point drawn under the pointer.
forms_under_pointer() {
    local name=$1 size x y before offset
    size=$(window_size)
    read -r x y <<<"$($pixels window-pixel "${size%x*}" "${size#*x}" "$2" "$3")"
    before=$(formed)
    # A real move just before the press: the press acts at the last motion's point.
    xdotool mousemove --window "$game_window" $((x + 3)) "$y"
    sleep 0.15
    click "$x" "$y"
    local deadline=$((SECONDS + picture_wait_seconds))
    until [ "$(formed)" -gt "$before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$name: a click on the field formed no mass"
        sleep 0.1
    done
    offset=$($pixels world-offset "${size%x*}" "${size#*x}" "$x" "$y" "$artifacts/stdout.txt")
    [ "$offset" -eq 0 ] || fail "$name: the mass formed $offset px from the pointer"
    echo "$name: a click formed a mass under the pointer in the ${size} window"
}

# play_in_given_window NAME BUTTON INSTRUCTIONS: with the game on its title in
# a window of whatever size, checks the whole title shows, enters a mode with
# a click on its drawn button (its instructions IMAGE must then show), then
# a click on the field must form a mass at the world point drawn under the
# pointer, to the pixel.
play_in_given_window() {
    local name=$1 button=$2 instructions=$3
    expect_picture "$name-1-title" images/titlescreen.png
    click_picture $title_click
    click_picture $button
    expect_picture "$name-2-instructions" "$instructions"
    click_picture $instructions_click
    forms_under_pointer "$name" 300 250
    screenshot "$artifacts/$name-3-formed.png"
}

# frame_extents: "left right top bottom" of the frame the window manager
# says it put round the game's window; zeros where it says none.
frame_extents() {
    local extents
    extents=$(xprop -id "$game_window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    echo "${extents:-0 0 0 0}"
}

# frame_inside X Y W H: whether the game's window with its frame lies wholly
# inside that area of the screen; prints the frame's "left top right bottom".
frame_inside() {
    local left top width height frame_left frame_right frame_top frame_bottom
    read -r left top width height <<<"$(window_on_screen)"
    read -r frame_left frame_right frame_top frame_bottom <<<"$(frame_extents)"
    set -- "$1" "$2" "$(($1 + $3))" "$(($2 + $4))" \
        "$((left - frame_left))" "$((top - frame_top))" "$((left + width + frame_right))" \
        "$((top + height + frame_bottom))"
    echo "$5 $6 $7 $8"
    [ "$5" -ge "$1" ] && [ "$6" -ge "$2" ] && [ "$7" -le "$3" ] && [ "$8" -le "$4" ]
}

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

# start_weston NAME ARGUMENTS...: weston with XWayland, its log NAME.log,
# given the arguments (back end, output size, socket); returns once
# XWayland listens, with its display made the current one.
start_weston() {
    local name=$1 xwayland_display=""
    shift
    export XDG_RUNTIME_DIR="$artifacts/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    start_desktop_program "$name" weston --xwayland "$@"
    for _ in $(seq 100); do
        xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$artifacts/$name.log")
        [ -n "$xwayland_display" ] && break
        sleep 0.1
    done
    [ -n "$xwayland_display" ] || fail "weston started no XWayland: $(tail -5 "$artifacts/$name.log")"
    export DISPLAY=$xwayland_display
}

# start_sway NAME WIDTH HEIGHT: sway, headless with one output of that size,
# its bar at the top and XWayland on, its log NAME.log; returns once
# XWayland lets root's clients in, with its display and sway's socket made
# the current ones. sway refuses to run as root, so it runs as nobody, in a
# runtime folder of its own (sway_runtime) that stop_sway removes.
start_sway() {
    local name=$1 session
    sway_runtime=$(mktemp -d)
    chown nobody:nogroup "$sway_runtime"
    session="$sway_runtime/session"
    cat >"$sway_runtime/config" <<EOF
output HEADLESS-1 mode ${2}x$3
xwayland enable
bar {
    position top
}
exec sh -c 'xhost +si:localuser:root >/dev/null && echo "\$DISPLAY \$SWAYSOCK" >$session.part && mv $session.part $session'
EOF
    start_desktop_program "$name" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env -i HOME="$sway_runtime" XDG_RUNTIME_DIR="$sway_runtime" PATH="$PATH" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 sway -c "$sway_runtime/config"
    for _ in $(seq 100); do
        [ -s "$session" ] && break
        sleep 0.1
    done
    [ -s "$session" ] || fail "sway started no XWayland: $(tail -5 "$artifacts/$name.log")"
    read -r DISPLAY SWAYSOCK <"$session"
    export DISPLAY SWAYSOCK
}

# stop_sway: stops the desktop, then removes sway's runtime folder.
stop_sway() {
    stop_desktop
    rm -rf "${sway_runtime:-}"
}
