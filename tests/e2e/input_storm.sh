#!/usr/bin/env bash
# An input storm through real X input to the real game in toy mode, then in a
# game: thousands of pointer moves inside and far outside the window, presses
# and releases of every button with and without Shift, key presses and
# requests to resize the window. The game must stay up at 1024 x 768, its
# state must stay sound (a right click and a left click on open field still
# reset or restart and form a mass at the clicked point), and Escape at the
# end must close it with status 0 and no sanitizer report.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" input_storm
trap stop_game EXIT

# storm.py WINDOW SEED: the storm as xdotool commands, one a line, on stdout;
# the counts of what they send on stderr.
storm="/usr/bin/python3 $(realpath "$(dirname "$0")")/storm.py"

formation_lines() {
    grep -c '^forming a new mass' "$artifacts/stdout.txt" || true
}

# The storm's last presses may still be gathering rocks when it ends: a rock
# flies in within 1.25 s of world time, which slow frames stretch several
# times. The checks below tell their own formation from a storm's only by the
# count of lines, so they start once no line has come for a while.
storm_quiet_seconds=8
storm_settle_limit_seconds=60
wait_for_storm_formations() {
    local label=$1 last count quiet_since=$SECONDS start=$SECONDS
    last=$(formation_lines)
    while [ $((SECONDS - quiet_since)) -lt "$storm_quiet_seconds" ]; do
        [ $((SECONDS - start)) -lt "$storm_settle_limit_seconds" ] ||
            fail "the $label storm's formations still collapsed after ${storm_settle_limit_seconds}s"
        sleep 0.2
        count=$(formation_lines)
        [ "$count" -eq "$last" ] || { last=$count; quiet_since=$SECONDS; }
    done
}

# wait_for_new_formation COUNT SECONDS: until more than COUNT formation lines are out.
formation_wait_seconds=15
wait_for_new_formation() {
    for _ in $(seq $(($2 * 10))); do
        [ "$(formation_lines)" -gt "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# After a storm: still running, still 1024 x 768 once it has answered the
# last resize, and still playing: a right click (a toy reset, or the restart
# after a game over) and a left click on open field form a mass exactly at
# the point under the pointer. A storm may have left masses about in a game,
# so a few points are tried; a press on a mass grabs it instead.
check_sound() {
    local label=$1 before point expected formed
    kill -0 "$game_pid" 2>/dev/null || fail "the game died in the $label storm: $(head -c 3000 "$artifacts/stderr.txt")"
    sleep 1
    [ "$(window_size)" = "1024x768" ] || fail "the window is $(window_size) after the $label storm"
    click 700 600 3
    wait_for_storm_formations "$label"
    echo "$label: the storm's left presses started $(formation_lines) formations that collapsed"
    for point in "307 307" "150 650" "900 150" "600 500" "80 80"; do
        before=$(formation_lines)
        expected="forming a new mass at $($pixels world-point $point) with mass of "
        click $point
        click $point   # releases any mass the first press grabbed
        # The storm's formations are done, so the next line is this click's.
        # Its rocks fly in over 1.25 s of world time, several seconds of slow
        # frames; no line at all means the press found no free rock or
        # grabbed a mass.
        if wait_for_new_formation "$before" "$formation_wait_seconds"; then
            formed=$(grep '^forming a new mass' "$artifacts/stdout.txt" | sed -n "$((before + 1))p")
            [[ $formed == "$expected"* ]] ||
                fail "a mass formed somewhere other than the clicked point after the $label storm: $formed"
            echo "$label: after the storm a click formed a mass: $formed"
            return
        fi
    done
    fail "no click formed a mass after the $label storm"
}

total=0
# Each mode's storm has a seed of its own, fixed, so a failing storm can be sent again.
declare -A storm_seeds=([toy]=800 [game]=250)
for mode in toy game; do
    button=${mode}_button
    start_game "$game" "$artifacts"
    click $title_click
    click ${!button}
    click $instructions_click
    sleep 0.5
    $storm "$game_window" "${storm_seeds[$mode]}" >"$artifacts/$mode-storm.txt" 2>"$artifacts/$mode-counts.txt"
    echo "$mode storm: $(cat "$artifacts/$mode-counts.txt")"
    xdotool - <"$artifacts/$mode-storm.txt" || fail "xdotool could not send the $mode storm"
    # A formation collapses only after its rocks have flown in, in world time,
    # which a loaded machine's slow frames stretch.
    wait_for_line "$artifacts/stdout.txt" '^forming a new mass' 10 ||
        fail "the $mode storm's presses formed no mass: did its events reach the game?"
    check_sound "$mode"

    quit_with_escape
    [ "$game_status" -eq 0 ] ||
        fail "Escape ended the game with status $game_status: $(head -c 3000 "$artifacts/stderr.txt")"
    no_sanitizer_report "$artifacts" || fail "the sanitizers found something"
    sent=$(tr ' ' '\n' <"$artifacts/$mode-counts.txt" | awk -F= 'NF == 2 { s += $2 } END { print s }')
    total=$((total + sent))
done
trap - EXIT
echo "input storm: $total events sent in toy mode and in a game; the game stayed up at 1024x768 and kept playing"
