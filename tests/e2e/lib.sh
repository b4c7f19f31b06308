# The end-to-end library, sourced by every end-to-end script (the runner
# only runs files whose name does not start with "lib"). This part is the
# harness: a run's folder, failing, starting and stopping the real game
# under the current X display. The other parts, loaded below:
#   lib_game.sh       driving the game: clicks, drags, screenshots, the walk
#                     into a mode, Escape and its exit status
#   lib_playfield.sh  the playfield's vocabulary: formations, the sink,
#                     the game-over banner, a game played to its end
#   lib_desktop.sh    desktops of a run's own: X displays, window managers,
#                     Wayland compositors, the window's frame
#   lib_sound.sh      sound servers of a run's own and what they record
#   lib_work.sh       the game's buffer swaps and CPU time, counted from outside

# The library's folder, absolute, as runs change directory.
e2e_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")")

fail() { echo "FAIL: $*" >&2; exit 1; }

# Pixels, world points and what screenshots show come from pixels.py, and so
# do the menus' click positions (picture pixels, "x y"): title_click,
# game_button, toy_button, instructions_click. Its path is absolute, as runs
# change directory.
pixels="/usr/bin/python3 $e2e_dir/pixels.py"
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

source "$e2e_dir/lib_game.sh"
source "$e2e_dir/lib_playfield.sh"
source "$e2e_dir/lib_desktop.sh"
source "$e2e_dir/lib_sound.sh"
source "$e2e_dir/lib_work.sh"
