# The end-to-end library's count of what the game does from outside: its
# buffer swaps through a preloaded counter, its CPU time from /proc. Sourced
# by lib.sh.

# count_swaps BUILD_DIR: the next game started with LD_PRELOAD="$swap_counter"
# counts its buffer swaps into a file of the run's own.
count_swaps() {
    swap_counter="$1/libswap_counter.so"
    [ -f "$swap_counter" ] || fail "no swap counter at $swap_counter"
    export ORBIVANE_SWAP_COUNT_FILE="$artifacts/swaps.txt"
    # The sanitizers' runtime must come first among the libraries it is loaded
    # with; a preloaded one comes before it, which does no harm here.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
}

swaps() { tr -d ' \n' <"$ORBIVANE_SWAP_COUNT_FILE"; }

# User plus system time of all the game's threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }

# swaps_per_second_over SECONDS: the game's buffer swaps a second, counted over that long.
swaps_per_second_over() {
    local before
    before=$(swaps)
    sleep "$1"
    echo $((($(swaps) - before) / $1))
}

# expect_frames_at_display_pace LABEL SECONDS FEWEST MOST: over SECONDS the
# game swaps at least FEWEST and at most MOST times a second.
expect_frames_at_display_pace() {
    local rate
    rate=$(swaps_per_second_over "$2")
    echo "$1: $rate swaps a second"
    [ "$rate" -ge "$3" ] || fail "$1: only $rate swaps a second"
    [ "$rate" -le "$4" ] || fail "$1: $rate swaps a second, faster than the display"
}

# expect_idle LABEL SECONDS MOST_SWAPS MOST_CPU_PERCENT: over SECONDS the game
# swaps at most MOST_SWAPS times and uses less than MOST_CPU_PERCENT of a
# core. What just changed (a window minimised, a screen shown) may take the
# game a moment to hear of; a frame or two asked for before then, in the
# second before the count, are not counted.
expect_idle() {
    local swaps_before ticks_before started swapped percent
    sleep 1
    swaps_before=$(swaps) ticks_before=$(cpu_ticks) started=$(date +%s.%N)
    sleep "$2"
    swapped=$(($(swaps) - swaps_before))
    percent=$(echo "100 * ($(cpu_ticks) - $ticks_before) / $(getconf CLK_TCK) / ($(date +%s.%N) - $started)" | bc -l)
    printf '%s: %d swaps and %.1f%% of a core in %d s\n' "$1" "$swapped" "$percent" "$2"
    [ "$swapped" -le "$3" ] || fail "$1: $swapped swaps in $2 s"
    [ "$(echo "$percent < $4" | bc -l)" -eq 1 ] || fail "$1: the game used $percent % of a core"
}

# wait_for_a_swap LABEL: until the game swaps its buffers once more.
wait_for_a_swap() {
    local swaps_before deadline=$((SECONDS + picture_wait_seconds))
    swaps_before=$(swaps)
    until [ "$(swaps)" -gt "$swaps_before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1: no frame in $picture_wait_seconds s"
        sleep 0.05
    done
}
