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

# storm_script WINDOW SEED: xdotool commands, one a line, on stdout; the counts
# of what they send on stderr.
storm_script() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import random, sys
window, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
counts = {"moves": 0, "presses": 0, "releases": 0, "keys": 0, "resizes": 0, "shift": 0}
keys = ["a", "z", "space", "Return", "Tab", "BackSpace", "F1", "F5", "F12", "Left", "Up", "Home",
        "Delete", "1", "0", "Control_L", "Alt_L", "Shift_R", "Insert", "KP_Add"]
held = set()
lines = []
def move():
    if rng.random() < 0.8:
        lines.append(f"mousemove --window {window} {rng.randint(0, 1023)} {rng.randint(0, 767)}")
    else:
        # Outside the window on every side, as far as the screen (the window
        # stands at 100, 100 on a 1280 x 1024 screen) or the pointer goes.
        x = rng.choice([0, 50, 99, 1124, 1279, rng.randint(0, 1279)])
        y = rng.choice([0, 50, 99, 868, 1023, rng.randint(0, 1023)])
        lines.append(f"mousemove {x} {y}" if rng.random() < 0.8 else f"mousemove --window {window} 9000 9000")
    counts["moves"] += 1
for step in range(6000):
    roll = rng.random()
    if roll < 0.55:
        move()
    elif roll < 0.70:
        button = rng.randint(1, 7)
        if button in held:
            lines.append(f"mouseup {button}")
            held.discard(button)
            counts["releases"] += 1
        else:
            lines.append(f"mousedown {button}")
            held.add(button)
            counts["presses"] += 1
    elif roll < 0.80:
        lines.append(f"key {rng.choice(keys)}")
        counts["keys"] += 1
    elif roll < 0.85:
        down = "shift" in held
        lines.append("keyup shift" if down else "keydown shift")
        (held.discard if down else held.add)("shift")
        counts["shift"] += 1
    elif roll < 0.87:
        w, h = rng.choice([(640, 480), (1, 1), (3000, 2000), (1024, 767), (1023, 768)])
        lines.append(f"windowsize {window} {w} {h}")
        counts["resizes"] += 1
    if step % 40 == 0:
        lines.append("sleep 0.02")
for button in sorted(b for b in held if b != "shift"):
    lines.append(f"mouseup {button}")
    counts["releases"] += 1
if "shift" in held:
    lines.append("keyup shift")
# The last word is a left press on open field after every right press: a
# right press in toy mode clears the formations still gathering, so without
# it whether any formation lives to collapse would depend on how many frames
# the machine's load allowed between the presses.
lines += [f"mousemove --window {window} 297 300", f"mousemove --window {window} 300 300",
          "sleep 0.1", "mousedown 1", "mouseup 1"]
counts["presses"] += 1
counts["releases"] += 1
print("\n".join(lines))
print(" ".join(f"{k}={v}" for k, v in counts.items()), file=sys.stderr)
PY
}

# pixel_to_world X Y: the console's text for the world point under a pixel.
pixel_to_world() {
    /usr/bin/python3 -c "import sys; x, y = map(int, sys.argv[1:3]); print('%g, %g' % ((x - 512) * 0.09765625, (768 - y) * 0.09765625))" "$1" "$2"
}

# After a storm: still running, still 1024 x 768 once it has answered the
# last resize, and still playing: a right click (a toy reset, or the restart
# after a game over) and a left click on open field form a mass exactly at
# the point under the pointer. A storm may have left masses about in a game,
# so a few points are tried; a press on a mass grabs it instead.
check_sound() {
    local label=$1 before point expected
    kill -0 "$game_pid" 2>/dev/null || fail "the game died in the $label storm: $(head -c 3000 "$artifacts/stderr.txt")"
    sleep 1
    [ "$(window_size)" = "1024x768" ] || fail "the window is $(window_size) after the $label storm"
    click 700 600 3
    for point in "307 307" "150 650" "900 150" "600 500" "80 80"; do
        before=$(grep -c '^forming a new mass' "$artifacts/stdout.txt" || true)
        expected="forming a new mass at $(pixel_to_world $point) with mass of "
        click $point
        click $point   # releases any mass the first press grabbed
        if wait_for_line "$artifacts/stdout.txt" "^$expected" 3; then
            echo "$label: after the storm a click formed a mass: $(grep "^$expected" "$artifacts/stdout.txt" | tail -n 1)"
            return
        fi
        [ "$(grep -c '^forming a new mass' "$artifacts/stdout.txt" || true)" -eq "$before" ] ||
            fail "a mass formed somewhere other than the clicked point after the $label storm: $(tail -n 2 "$artifacts/stdout.txt")"
    done
    fail "no click formed a mass after the $label storm"
}

total=0
for mode in toy game; do
    button_x=$([ "$mode" = toy ] && echo 800 || echo 250)
    start_game "$game" "$artifacts"
    click 512 384         # title -> choice
    click "$button_x" 470 # the mode's button
    click 512 700         # instructions -> play
    sleep 0.5
    storm_script "$game_window" "$button_x" >"$artifacts/$mode-storm.txt" 2>"$artifacts/$mode-counts.txt"
    echo "$mode storm: $(cat "$artifacts/$mode-counts.txt")"
    xdotool - <"$artifacts/$mode-storm.txt" || fail "xdotool could not send the $mode storm"
    # A formation collapses only after its rocks have flown in, in world time,
    # which a loaded machine's slow frames stretch.
    wait_for_line "$artifacts/stdout.txt" '^forming a new mass' 10 ||
        fail "the $mode storm's presses formed no mass: did its events reach the game?"
    formed=$(grep -c '^forming a new mass' "$artifacts/stdout.txt" || true)
    echo "$mode: the storm's left presses started $formed formations that collapsed"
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
