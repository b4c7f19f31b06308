# Shared by the runs of the installed game (install rules and package): a
# play-through of an installation from its launcher, and the launcher with
# the data folder moved away. Sourced after lib.sh.

# begin_installed_run GAME ARTIFACT_ROOT NAME BUILD_DIR: begin_run, and sets
# build (absolute) and work, a scratch folder removed on exit, which also
# stops a game left running.
begin_installed_run() {
    begin_run "$1" "$2" "$3"
    build=$(realpath "$4")
    work=$(mktemp -d)
    game_pid=""
    trap 'stop_game; rm -rf "$work"' EXIT
}

# play_installed LAUNCHER DATA_DIR ARTIFACT_DIR: starts the installation from
# the root folder, checks that its title is the installed title image, goes
# through the menus into toy mode, forms a mass and quits with Escape.
play_installed() {
    local launcher=$1 data=$2 dir=$3
    mkdir -p "$dir"
    cd /
    start_game "$launcher" "$dir"
    screenshot "$dir/1-title.png"
    $pixels shows-picture "$dir/1-title.png" "$data/images/titlescreen.png" >"$dir/1-title.txt" ||
        fail "the title on screen is not the installed title image ($(cat "$dir/1-title.txt"))"
    echo "title screen against the installed title image: $(cat "$dir/1-title.txt")"
    click $title_click
    click $toy_button
    click $instructions_click
    sleep 1
    click 307 307
    wait_for_line "$dir/stdout.txt" '^forming a new mass at -20.0195, 45.0195 with mass of [0-9.]*$' 10 ||
        fail "no console line for the click: $(cat "$dir/stdout.txt")"
    quit_with_escape
    game_pid=""   # ended and waited for: nothing for stop_game to stop
    [ "$game_status" -eq 0 ] || fail "Escape ended the installed game with status $game_status"
    echo "$launcher: installed title, toy mode, a mass formed, Escape"
}

# expect_missing_data_message LAUNCHER DATA_DIR ARTIFACT_DIR: the launcher of
# an installation whose data folder is gone names that folder on stderr,
# prints nothing else and fails.
expect_missing_data_message() {
    local launcher=$1 data=$2 dir=$3 status=0
    mkdir -p "$dir"
    mv "$data" "$data.away"
    (cd / && "$launcher" >"$dir/stdout.txt" 2>"$dir/stderr.txt") || status=$?
    mv "$data.away" "$data"
    [ "$status" -ne 0 ] || fail "the launcher without its data exited 0"
    [ ! -s "$dir/stdout.txt" ] || fail "the launcher without its data printed: $(cat "$dir/stdout.txt")"
    [ "$(wc -l <"$dir/stderr.txt")" -eq 1 ] && grep -Fq "$data " "$dir/stderr.txt" ||
        fail "the launcher's message does not name $data alone: $(cat "$dir/stderr.txt")"
    echo "without $data: status $status and \"$(cat "$dir/stderr.txt")\""
}
