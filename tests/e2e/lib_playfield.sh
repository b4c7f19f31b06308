# The end-to-end library's playfield: where masses form and what they leave,
# the sink every mass is carried to, the game-over banner, and a game played
# to its end. Sourced by lib.sh.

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
    walk_into game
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
