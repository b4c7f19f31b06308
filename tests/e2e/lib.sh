# Shared by the end-to-end scripts: start the real game under the current X
# display, find its window, drive it with xdotool and take screenshots.
# Sourced, not run; the e2e runner only runs files whose name does not start with "lib".

fail() { echo "FAIL: $*" >&2; exit 1; }

# Pixels, world points and what screenshots show come from pixels.py, and so
# do the menus' click positions (picture pixels, "x y"): title_click,
# game_button, toy_button, instructions_click. Its path is absolute, as runs
# change directory.
pixels="/usr/bin/python3 $(realpath "$(dirname "${BASH_SOURCE[0]}")")/pixels.py"
eval "$($pixels menu-clicks)"

# begin_run GAME ARTIFACT_ROOT NAME: sets game and artifacts, both absolute
# (a run may change directory), the artifacts in a fresh folder of the run's own.
begin_run() {
    game=$(realpath "$1")
    artifacts=$(realpath -m "$2/$3")
    rm -rf "$artifacts" && mkdir -p "$artifacts"
}

# What the sanitizers print when they find something; the sanitized build
# runs the same scripts.
sanitizer_report='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer'

# built_with_sanitizers: whether the game under test is the sanitized build,
# whose timings and memory say nothing of the released game's (freed memory
# waits in the sanitizers' quarantine; LeakSanitizer checks leaks at exit).
# (Not a pipe into grep -q: under pipefail, ldd cut short by grep fails it.)
built_with_sanitizers() { [[ "$(ldd "$game" 2>/dev/null)" == *libasan* ]]; }

# no_sanitizer_report DIR: fails, quoting it, when DIR/stderr.txt holds a sanitizer report.
no_sanitizer_report() {
    ! grep -Eq "$sanitizer_report" "$1/stderr.txt" || { echo "sanitizer report: $(head -c 3000 "$1/stderr.txt")"; return 1; }
}

# window_in_place: whether game_window is mapped. The game places, sizes and
# names its window before the toolkit first maps it, and never unmaps it, so
# a window seen mapped is in its place and takes input there.
window_in_place() {
    xdotool search --onlyvisible --name '^Orbivane$' 2>/dev/null | grep -qx "$game_window"
}

# wait_out_refusal ARTIFACT_DIR: once the game has exited during start-up,
# fails the run unless the busy X server refused its connection, and else
# waits a moment before it is started again.
wait_out_refusal() {
    local status=0
    wait "$game_pid" 2>/dev/null || status=$?
    grep -q 'failed to open display' "$1/stderr.txt" ||
        fail "the game exited during start-up with status $status: $(cat "$1/stderr.txt")"
    sleep 0.5
}

# start_game BINARY ARTIFACT_DIR [quick]: sets game_pid and game_window, and
# returns once the window is mapped, a second later, or with quick at once,
# while the game may still be loading. A window that is never mapped fails
# the run. A game the busy X server refused at connection is started again,
# a few times at most; any other early exit fails the run.
start_game() {
    local attempt quick=${3:-}
    for attempt in 1 2 3; do
        "$1" >"$2/stdout.txt" 2>"$2/stderr.txt" &
        game_pid=$!
        game_window=""
        for _ in $(seq 200); do
            game_window=$(xdotool search --name '^Orbivane$' 2>/dev/null | head -n 1 || true)
            [ -n "$game_window" ] && window_in_place && break
            kill -0 "$game_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -n "$game_window" ] && window_in_place; then
            [ -n "$quick" ] || sleep 1
            return 0
        fi
        kill -0 "$game_pid" 2>/dev/null && fail "no window titled Orbivane was mapped"
        wait_out_refusal "$2"
    done
    fail "the X server refused the game three times: $(cat "$2/stderr.txt")"
}

# quit_with_escape: presses Escape in the game's window, with the pointer on
# open field, waits up to 8 s for the game to end and sets game_status.
quit_with_escape() {
    xdotool mousemove --window "$game_window" 512 700 key Escape
    for _ in $(seq 80); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    game_status=0
    wait "$game_pid" || game_status=$?
}

stop_game() {
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
}

window_size() {
    xdotool getwindowgeometry "$game_window" | sed -n 's/.*Geometry: //p'
}

# click X Y [BUTTON]: window pixel coordinates.
click() {
    xdotool mousemove --window "$game_window" "$1" "$2"
    sleep 0.15
    xdotool click "${3:-1}"
    sleep 0.3
}

screenshot() {
    import -window "$game_window" "$1"
}

# pixels_differing A B: how many pixels differ between two screenshots.
pixels_differing() {
    compare -metric AE "$1" "$2" null: 2>&1 | sed 's/ .*//' || true
}

# On a busy machine a frame can come seconds after the input that asks for
# it, so a check of what the window shows takes fresh screenshots until it
# holds, for this long at most.
picture_wait_seconds=30

# wait_for_change BEFORE AFTER [PIXELS]: screenshots into AFTER until more than
# PIXELS (1000) pixels differ from BEFORE.
wait_for_change() {
    local deadline=$((SECONDS + picture_wait_seconds)) differing
    while :; do
        screenshot "$2"
        differing=$(pixels_differing "$1" "$2")
        [ "${differing%.*}" -gt "${3:-1000}" ] && return 0
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$(basename "$2") looks like $(basename "$1") ($differing pixels differ after ${picture_wait_seconds} s)"
        sleep 0.2
    done
}

# stream_pixels SHOT X Y W H: pixels in the box that look like the particle
# stream (green or yellow: strong green, little blue).
stream_pixels() { $pixels stream-pixels "$@"; }

# drag X1 Y1 X2 Y2 [STEPS]: press the left button at one pixel, move, release.
drag() {
    local steps=${5:-10} i
    xdotool mousemove --window "$game_window" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    for i in $(seq "$steps"); do
        xdotool mousemove --window "$game_window" $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.2
}

# wait_for_line FILE PATTERN [SECONDS]: waits until a line of FILE matches.
wait_for_line() {
    local tries=$(( ${3:-10} * 10 ))
    for _ in $(seq "$tries"); do
        grep -q -- "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# white_span SHOT X Y W H: "count left right" for the near-white pixels in the
# box (text drawn in white): how many there are, and the window x of the
# outermost columns holding at least three of them (-1 -1 when none does).
white_span() { $pixels white-span "$@"; }

# formation_pixels STDOUT_FILE X Y: the window pixel of every point where a
# formation has begun to collapse (its console line) and the size of its mass,
# "x y size" a line, nearest to pixel (X, Y) first.
formation_pixels() { $pixels formation-pixels "$@"; }

# rock_coloured SHOT: reads "x y ..." lines and prints those whose 9 x 9 pixel
# square holds at least 3 pixels coloured like a rock or a mass (red and blue
# both present, unlike the green and yellow stream and most of the dark sky).
rock_coloured() { $pixels rock-coloured "$1"; }

# carry X1 Y1 X2 Y2: press the left button at one pixel, jump to the other in
# a single motion and release there, all in one burst of events: a mass
# grabbed at its centre lands exactly on the target pixel's world point and
# swallows rocks only there, and frames seldom run while the button is down.
carry() {
    xdotool mousemove --window "$game_window" "$1" "$2" mousedown 1 \
        mousemove --window "$game_window" "$3" "$4" mouseup 1
}

# --- Game mode played to its end (game_over.sh, escape.sh).

# The sink: pixel (40, 384) is the world point (-46.09375, 37.5), on the
# stream's own line 3.9 units from the emitter. Every mass dropped there sits
# on that line, so the stream runs into all of them at once and stays caught
# in their pull.
sink_x=40
sink_y=384
# Clicks 120 pixels apart across and 160 down put every point of the field
# within 10 units of one of them, and one of them on the sink. The nearest
# other click lies 11.7 units from the sink, beyond the core of any mass there
# short of 71 (masses are born far smaller and stop swallowing rocks at 70).
grid_columns=(40 160 280 400 520 640 760 880 1000)
grid_rows=(64 224 384 544 704)

# The banner: "Game Over!" from world (-25, 37.5), pixel (256, 384), and the
# score 5 units left of and below it, from pixel (205, 435), each line some 400
# pixels of white text. A lit target (at most 102 pixels across) or a flash of a
# collapse can put white into these boxes too, but not over such a width from
# those left edges.
title_box=(150 325 600 57)
score_box=(150 388 650 50)
# banner_spans SHOT: "count left right" of the white in the title box, then in the score box.
banner_spans() {
    echo "$(white_span "$1" "${title_box[@]}") $(white_span "$1" "${score_box[@]}")"
}
banner_shown() {
    local title_count title_left title_right score_count score_left score_right
    read -r title_count title_left title_right score_count score_left score_right < <(banner_spans "$1")
    [ "$title_count" -gt 1500 ] && [ $((title_right - title_left)) -gt 300 ] &&
        [ "$title_left" -ge 240 ] && [ "$title_left" -le 280 ] &&
        [ "$score_count" -gt 1500 ] && [ $((score_right - score_left)) -gt 350 ] &&
        [ "$score_left" -ge 190 ] && [ "$score_left" -le 230 ]
}
banner_absent() {
    local title_count title_left title_right score_count score_left score_right
    read -r title_count title_left title_right score_count score_left score_right < <(banner_spans "$1")
    { [ "$title_count" -lt 1500 ] || [ $((title_right - title_left)) -lt 300 ]; } &&
        { [ "$score_count" -lt 1500 ] || [ $((score_right - score_left)) -lt 350 ]; }
}
# changed_off_banner A B: pixels that differ clearly between two screenshots
# above and below the rows of the banner and the stream (320 to 449); 500
# fresh rocks change about 14000 of them.
changed_off_banner() { $pixels changed-off-banner "$1" "$2"; }
formed() { grep -c '^forming a new mass at' "$artifacts/stdout.txt" || true; }

# carry_all: carries the mass at each birth listed on input ("x y size") to the sink.
carry_all() {
    local x y size
    while read -r x y size; do
        carry "$x" "$y" "$sink_x" "$sink_y"
        sleep 0.05
    done
    xdotool mousemove --window "$game_window" 600 700
}
# left_behind SHOT: of the births listed on input, those that may still hold a mass.
left_behind() {
    awk -v x0="$sink_x" -v y0="$sink_y" '($1 - x0) ^ 2 + ($2 - y0) ^ 2 >= 15100' >"$artifacts/births.txt"
    awk '$3 < 5' "$artifacts/births.txt"
    awk '$3 >= 5' "$artifacts/births.txt" | rock_coloured "$1"
}

# play_to_game_over: from the title of a game just started, into game mode,
# every rock gathered into masses and every mass carried to the sink until
# the banner shows; sets started (SECONDS at the start of the game).
play_to_game_over() {
    click $title_click
    click $game_button
    click $instructions_click
    sleep 0.5
    screenshot "$artifacts/1-game.png"
    banner_absent "$artifacts/1-game.png" || fail "a banner shows at the start of the game"
    started=$SECONDS

    for y in "${grid_rows[@]}"; do
        for x in "${grid_columns[@]}"; do
            xdotool mousemove --window "$game_window" "$x" "$y" click 1
            sleep 0.05
        done
    done

    # Wait until the formations stop collapsing (no new console line for 3 s),
    # then for the last collapse to end in a mass. On a slow machine some are
    # still gathering; they are carried when they show up.
    local count=0 quiet=0 now
    while [ "$quiet" -lt 6 ] && [ $((SECONDS - started)) -lt 60 ]; do
        sleep 0.5
        now=$(formed)
        if [ "$now" -eq "$count" ]; then quiet=$((quiet + 1)); else count=$now quiet=0; fi
    done
    [ "$count" -gt 0 ] || fail "none of the clicks formed a mass"
    sleep 2.5
    screenshot "$artifacts/2-masses.png"
    echo "masses formed: $count after $((SECONDS - started)) s"

    # Carry every mass to the sink, nearest first, then watch: a mass still drawn
    # over its birth point was not there yet (its collapse still running) or had
    # its carry cut short (any erosion ends a drag), so it is carried again; so is
    # every mass born too small to be seen, which vanishes at its first eroding
    # particle. Where a mass is gone, a press there only starts a formation that
    # finds no free rock. Births within 12 units (123 pixels) of the sink are left
    # to it after the first round: they lie inside its reach, and a press there
    # could grab one of the sink's own masses.
    formation_pixels "$artifacts/stdout.txt" "$sink_x" "$sink_y" | carry_all
    sleep 1
    screenshot "$artifacts/3-sink.png"
    carried=0
    while :; do
        screenshot "$artifacts/4-game-over.png"
        banner_shown "$artifacts/4-game-over.png" && break
        [ $((SECONDS - started)) -lt 200 ] ||
            fail "no game over $((SECONDS - started)) s into the game (white in the banner's boxes: $(banner_spans "$artifacts/4-game-over.png"))"
        formation_pixels "$artifacts/stdout.txt" "$sink_x" "$sink_y" |
            left_behind "$artifacts/4-game-over.png" >"$artifacts/left-behind.txt"
        carried=$((carried + $(wc -l <"$artifacts/left-behind.txt")))
        carry_all <"$artifacts/left-behind.txt"
        sleep 1
    done
    echo "game over after $((SECONDS - started)) s; masses formed: $(formed), masses carried again: $carried"
}

# --- Desktops of a run's own: an X display at a chosen size, a window
# manager on it, and checks of the game in whatever window it was given.

desktop_pids=()

# start_display WIDTHxHEIGHT: a fresh Xvfb of that size, made the current
# display. The server picks a free display number itself and writes it once
# it listens, so runs beside other X servers never race for one.
start_display() {
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    desktop_pids+=($!)
    for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -d '\n' <"$number_file")"
    rm -f "$number_file"
    [ "$DISPLAY" != ":" ] || fail "Xvfb told no display number"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "Xvfb on $DISPLAY did not answer"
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

# click_field_in_given_window NAME: in play, in a window of whatever size, a
# click where picture pixel (300, 250) is drawn; sets x and y to that window
# pixel and fails unless a mass forms.
click_field_in_given_window() {
    local size
    size=$(window_size)
    read -r x y <<<"$($pixels window-pixel "${size%x*}" "${size#*x}" 300 250)"
    # A real move just before the press: the press acts at the last motion's point.
    xdotool mousemove --window "$game_window" $((x + 3)) "$y"
    sleep 0.15
    click "$x" "$y"
    wait_for_line "$artifacts/stdout.txt" "forming a new mass" 20 ||
        fail "$1: a click on the field formed no mass"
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
# forms a mass with a click on the field and checks the formation line names
# the world point drawn under the pointer, to the pixel.
play_in_given_window() {
    local name=$1 button=$2 instructions=$3 size x y offset
    expect_picture "$name-1-title" images/titlescreen.png
    click_picture $title_click
    click_picture $button
    expect_picture "$name-2-instructions" "$instructions"
    click_picture $instructions_click
    click_field_in_given_window "$name"
    size=$(window_size)
    screenshot "$artifacts/$name-3-formed.png"
    offset=$($pixels world-offset "${size%x*}" "${size#*x}" "$x" "$y" "$artifacts/stdout.txt")
    [ "$offset" -eq 0 ] || fail "$name: the mass formed $offset px from the pointer"
    echo "$name: $size window, title whole, mode entered, mass formed under the pointer (0 px)"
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
