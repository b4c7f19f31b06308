# Shared by the end-to-end scripts: start the real game under the current X
# display, find its window, drive it with xdotool and take screenshots.
# Sourced, not run; the e2e runner only runs files whose name does not start with "lib".

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_game BINARY ARTIFACT_DIR: sets game_pid and game_window.
start_game() {
    "$1" >"$2/stdout.txt" 2>"$2/stderr.txt" &
    game_pid=$!
    game_window=""
    for _ in $(seq 100); do
        game_window=$(xdotool search --name '^Orbivane$' 2>/dev/null | head -n 1 || true)
        [ -n "$game_window" ] && break
        kill -0 "$game_pid" 2>/dev/null || fail "the game exited during start-up: $(cat "$2/stderr.txt")"
        sleep 0.1
    done
    [ -n "$game_window" ] || fail "no window titled Orbivane appeared"
    sleep 1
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

expect_different() {
    local differing
    differing=$(pixels_differing "$1" "$2")
    [ "${differing%.*}" -gt "${3:-1000}" ] || fail "$(basename "$2") looks like $(basename "$1") ($differing pixels differ)"
}

# stream_pixels SHOT X Y W H: pixels in the box that look like the particle
# stream (green or yellow: strong green, little blue).
stream_pixels() {
    /usr/bin/python3 - "$@" <<'PY'
import sys
from PIL import Image
shot, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
box = Image.open(shot).convert("RGB").crop((x, y, x + w, y + h))
print(sum(1 for r, g, b in box.getdata() if g > 120 and b < 90))
PY
}

# world_to_pixel X Y: the window pixel over a world point (0.09765625 units a pixel).
world_to_pixel() {
    /usr/bin/python3 -c "import sys; x, y = map(float, sys.argv[1:3]); print(round(512 + x / 0.09765625), round(768 - y / 0.09765625))" "$1" "$2"
}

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
