# The end-to-end library's driving of the game: window pixels clicked and
# dragged with xdotool, screenshots compared, the walk from the title into a
# mode, and Escape. Sourced by lib.sh.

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

# walk_into MODE: from the title, through the mode choice (game or toy) and
# its instructions, into play.
walk_into() {
    local button=${1}_button
    click $title_click
    click ${!button}
    click $instructions_click
}

# burst_into_game_and_click X Y: from the title into game mode and a click on
# window pixel (X, Y) of the field, as one burst of events sent at once, maybe
# before the game has loaded; it takes them in the order they came.
burst_into_game_and_click() {
    xdotool mousemove --window "$game_window" $title_click click 1 \
        mousemove --window "$game_window" $game_button click 1 \
        mousemove --window "$game_window" $instructions_click click 1 \
        mousemove --window "$game_window" "$1" "$2" sleep 0.1 click 1
}

# quit_cleanly [LABEL]: Escape ends the game with status 0.
quit_cleanly() {
    quit_with_escape
    [ "$game_status" -eq 0 ] ||
        fail "${1:+$1: }Escape ended the game with status $game_status: $(head -c 2000 "$artifacts/stderr.txt")"
}
