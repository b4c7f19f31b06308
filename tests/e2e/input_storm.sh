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

formation_wait_seconds=15

# After a storm: still running, still 1024 x 768 once it has answered the
# last resize, and still playing: a right click (a toy reset, or the restart
# after a game over) and a left click on open field form a mass exactly at
# the point under the pointer. A storm may have left masses about in a game,
# so a few points are tried; a press on a mass grabs it instead.
check_sound() {
    local label=$1 checks_from point expected
    kill -0 "$game_pid" 2>/dev/null || fail "the game died in the $label storm: $(head -c 3000 "$artifacts/stderr.txt")"
    wait_for_window_size 1024x768
    click 700 600 3
    checks_from=$(formed)
    for point in "307 307" "150 650" "900 150" "600 500" "80 80"; do
        expected="forming a new mass at $($pixels world-point $point) with mass of "
        click $point
        click $point   # releases any mass the first press grabbed
        # A storm's formation may still collapse now: a rock that overshoots
        # its point on long steps can take many seconds to land. So only the
        # line naming this point counts; the clicked rocks fly in over 1.25 s
        # of world time, several seconds of slow frames.
        if wait_for_line "$artifacts/stdout.txt" "^$expected" "$formation_wait_seconds"; then
            echo "$label: after the storm a click formed a mass: $(grep "^$expected" "$artifacts/stdout.txt" | tail -n 1)"
            return
        fi
    done
    fail "no click formed a mass at its point after the $label storm; formations since the checks began: $(grep '^forming a new mass' "$artifacts/stdout.txt" | tail -n +$((checks_from + 1)))"
}

total=0
# Each mode's storm has a seed of its own, fixed, so a failing storm can be sent again.
declare -A storm_seeds=([toy]=800 [game]=250)
for mode in toy game; do
    start_game "$game" "$artifacts"
    walk_into "$mode"
    sleep 0.5
    $storm "$game_window" "${storm_seeds[$mode]}" >"$artifacts/$mode-storm.txt" 2>"$artifacts/$mode-counts.txt"
    echo "$mode storm: $(cat "$artifacts/$mode-counts.txt")"
    xdotool - <"$artifacts/$mode-storm.txt" || fail "xdotool could not send the $mode storm"
    # A formation collapses only after its rocks have flown in, in world time,
    # which a loaded machine's slow frames stretch.
    wait_for_line "$artifacts/stdout.txt" '^forming a new mass' 10 ||
        fail "the $mode storm's presses formed no mass: did its events reach the game?"
    check_sound "$mode"

    quit_cleanly
    no_sanitizer_report "$artifacts" || fail "the sanitizers found something"
    sent=$(tr ' ' '\n' <"$artifacts/$mode-counts.txt" | awk -F= 'NF == 2 { s += $2 } END { print s }')
    total=$((total + sent))
done
trap - EXIT
echo "input storm: $total events sent in toy mode and in a game; the game stayed up at 1024x768 and kept playing"
