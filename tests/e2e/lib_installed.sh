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
    walk_into toy
    sleep 1
    click 307 307
    wait_for_line "$dir/stdout.txt" '^forming a new mass at -20.0195, 45.0195 with mass of [0-9.]*$' 10 ||
        fail "no console line for the click: $(cat "$dir/stdout.txt")"
    quit_with_escape
    game_pid=""   # ended and waited for: nothing for stop_game to stop
    [ "$game_status" -eq 0 ] || fail "Escape ended the installed game with status $game_status"
    echo "$launcher: installed title, toy mode, a mass formed, Escape"
}

# expect_missing_data_message LAUNCHER FOLDER MESSAGE ARTIFACT_DIR: the
# launcher of an installation whose FOLDER (the data folder or one in it) is
# gone fails, prints nothing on stdout and one line holding MESSAGE on stderr.
expect_missing_data_message() {
    local launcher=$1 folder=$2 message=$3 dir=$4 status=0
    mkdir -p "$dir"
    mv "$folder" "$folder.away"
    # The launcher answers at once; a game started instead runs until stopped.
    (cd / && timeout 20 "$launcher" >"$dir/stdout.txt" 2>"$dir/stderr.txt") || status=$?
    mv "$folder.away" "$folder"
    [ "$status" -ne 124 ] || fail "the launcher without $folder started the game"
    [ "$status" -ne 0 ] || fail "the launcher without $folder exited 0"
    [ ! -s "$dir/stdout.txt" ] || fail "the launcher without $folder printed: $(cat "$dir/stdout.txt")"
    [ "$(wc -l <"$dir/stderr.txt")" -eq 1 ] && grep -Fq "$message" "$dir/stderr.txt" ||
        fail "the launcher without $folder does not say \"$message\" alone: $(cat "$dir/stderr.txt")"
    echo "without $folder: status $status and \"$(cat "$dir/stderr.txt")\""
}

# installed_game_pids PROGRAM: the processes running that program file.
installed_game_pids() {
    local pid
    for pid in $(pgrep -x orbivane); do
        [ "$(readlink "/proc/$pid/exe")" = "$1" ] && echo "$pid"
    done
    return 0
}

# launch_from_menu ENTRY PROGRAM DATA_DIR ARTIFACT_DIR: starts the menu entry
# as a desktop does (gio launch), waits until the window of PROGRAM shows the
# installed title image, and ends the game with Escape.
launch_from_menu() {
    local entry=$1 program=$2 data=$3 dir=$4 shown=""
    mkdir -p "$dir"
    (cd / && gio launch "$entry") >"$dir/stdout.txt" 2>"$dir/stderr.txt" ||
        fail "gio launch $entry: $(cat "$dir/stderr.txt")"
    for _ in $(seq 150); do
        game_pid=$(installed_game_pids "$program")
        game_window=$(xdotool search --name '^Orbivane$' 2>/dev/null | head -n 1 || true)
        if [ -n "$game_pid" ] && [ -n "$game_window" ]; then
            screenshot "$dir/title.png" 2>/dev/null &&
                $pixels shows-picture "$dir/title.png" "$data/images/titlescreen.png" >"$dir/title.txt" &&
                shown=yes && break
        fi
        sleep 0.2
    done
    [ -n "$game_pid" ] || fail "the menu entry started no $program: $(cat "$dir/stderr.txt")"
    [ -n "$shown" ] || fail "the game started from the menu shows no title ($(cat "$dir/title.txt" 2>/dev/null))"
    xdotool mousemove --window "$game_window" 512 700 key Escape
    for _ in $(seq 80); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    ! kill -0 "$game_pid" 2>/dev/null || fail "Escape did not end the game started from the menu"
    game_pid=""
    echo "$entry: gio launch started $program, its title showed, Escape ended it"
}
