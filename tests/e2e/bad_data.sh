#!/usr/bin/env bash
# The real game started on damaged data: every file under images/, audio/ and
# fonts/ in turn missing, cut to half its size, and replaced by random bytes
# of the same size, plus images whose header claims a huge size. With a bad
# image or sound the game must start, go through the menus into a game, form
# a mass and go on playing, then end on Escape with status 0 and no sanitizer
# report; a missing background is drawn as an untextured (white) square. With
# a bad font it must stop with the font error and status 1. Two games run at
# a time, each on its own virtual display.
# Usage: bad_data.sh GAME ARTIFACT_DIR [BUILD_DIR [PATTERN [GROUP]]]   (only the
# cases "file:variant" matching PATTERN, recorded under bad_data-GROUP; the build
# folder is not used here)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" "bad_data${5:+-$5}"
source_dir=$(pwd)
damage_file="/usr/bin/python3 $(realpath "$(dirname "$0")")/damage.py"

font_errors=("FT_New_Face failed (there is probably a problem with your font file)"
             "FT_Load_Glyph failed" "FT_Get_Glyph failed")

work=$(mktemp -d)
extra_xvfb=""
cleanup() {
    [ -n "$extra_xvfb" ] && kill "$extra_xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# damage FILE VARIANT: missing, truncated (half the bytes), random (as many
# random bytes, the same for every run), or a PNG header claiming a huge size.
damage() {
    local file=$1 variant=$2
    case $variant in
    missing) rm -f "$file" ;;
    truncated) truncate -s $(( $(stat -c %s "$file") / 2 )) "$file" ;;
    random | huge* ) $damage_file "$file" "$variant" ;;
    esac
}

# A bad image or sound: the game plays as usual. Runs in the data copy.
plays_on() {
    local out=$1 name=$2 variant=$3
    start_game "$game" "$out" quick
    burst_into_game_and_click 307 307
    wait_for_line "$out/stdout.txt" '^forming a new mass at ' 20 ||
        { echo "no mass formed: $(cat "$out/stdout.txt")"; return 1; }
    # The files the collapse and the new mass use are played on until the mass
    # stands under the pointer with its ring; the rest only a moment.
    if [[ $name =~ (field|disk|splosion|mass|selector|rock[1-5])\.png|implosion|plink ]]; then
        sleep 1.7
    else
        sleep 0.5
    fi
    kill -0 "$game_pid" 2>/dev/null || { echo "the game died while playing"; return 1; }
    if [ "$name" = images/background.png ] && [ "$variant" = missing ]; then
        screenshot "$out/play.png"
        local white
        white=$($pixels white-fraction "$out/play.png")
        awk -v white="$white" 'BEGIN { exit !(white > 0.5) }' ||
            { echo "the missing background did not draw as a white square ($white white)"; return 1; }
    fi
    quit_with_escape
    [ "$game_status" -eq 0 ] ||
        { echo "Escape ended the game with status $game_status: $(head -c 2000 "$out/stderr.txt")"; return 1; }
    no_sanitizer_report "$out"
}

# A bad font: the game stops before its window's loop, with the error.
stops_with_font_error() {
    local out=$1 status=0 message
    (ulimit -c 0 && timeout 30 "$game" >"$out/stdout.txt" 2>"$out/stderr.txt") || status=$?
    [ "$status" -eq 1 ] || { echo "status $status, expected 1: $(head -c 2000 "$out/stderr.txt")"; return 1; }
    for message in "${font_errors[@]}"; do
        if grep -Fxq "$message" "$out/stderr.txt"; then
            no_sanitizer_report "$out"
            return
        fi
    done
    echo "no font error on stderr: $(head -c 2000 "$out/stderr.txt")"
    return 1
}

run_once() {
    local data=$1 name=$2 variant=$3 out=$4
    if [[ $name == fonts/* ]]; then
        (cd "$data" && stops_with_font_error "$out") >"$out/result.txt" 2>&1
    else
        (cd "$data" && trap stop_game EXIT && plays_on "$out" "$name" "$variant") >"$out/result.txt" 2>&1
    fi
}

# run_case DATA NAME VARIANT: damages one file of a fresh data copy and runs.
# A game the busy X server refused at connection, before it read any file,
# is started once more, as the suite does with its tests.
run_case() {
    local data=$1 name=$2 variant=$3 out result=0
    out="$artifacts/$(echo "$name" | tr / _)-$variant"
    mkdir -p "$out"
    cp "$source_dir/$name" "$data/$name"
    damage "$data/$name" "$variant"
    run_once "$data" "$name" "$variant" "$out" || result=1
    if [ "$result" -ne 0 ] && grep -q 'failed to open display' "$out/result.txt"; then
        result=0
        run_once "$data" "$name" "$variant" "$out" || result=1
    fi
    cp "$source_dir/$name" "$data/$name"
    if [ "$result" -ne 0 ]; then
        echo "FAIL: $name $variant: $(cat "$out/result.txt")"
        return 1
    fi
    echo "ok: $name $variant"
}

# run_lane DISPLAY CASES...: one data copy, one game at a time.
run_lane() {
    local display=$1 data failures=0 item
    shift
    data=$(mktemp -d "$work/data.XXXX")
    cp -r "$source_dir/images" "$source_dir/audio" "$source_dir/fonts" "$data/"
    for item in "$@"; do
        DISPLAY=$display run_case "$data" "${item%:*}" "${item##*:}" || failures=$((failures + 1))
    done
    return "$failures"
}

cases=()
for name in images/*.png audio/*.wav audio/*.mp3 fonts/*.TTF; do
    for variant in missing truncated random; do cases+=("$name:$variant"); done
done
cases+=("images/background.png:huge" "images/rock3.png:huge" "images/particle.png:hugeAtTheLimit")
if [ -n "${4:-}" ]; then
    selected=()
    for item in "${cases[@]}"; do [[ $item =~ $4 ]] && selected+=("$item"); done
    cases=("${selected[@]}")
fi
[ "${#cases[@]}" -gt 0 ] || fail "no case matches '${4:-}'"

start_xvfb 1280x1024
extra_xvfb=${desktop_pids[-1]}

lane_one=() lane_two=()
for i in "${!cases[@]}"; do
    if [ $((i % 2)) -eq 0 ]; then lane_one+=("${cases[$i]}"); else lane_two+=("${cases[$i]}"); fi
done
failed=0
run_lane "$DISPLAY" "${lane_one[@]}" >"$artifacts/lane1.txt" 2>&1 &
first=$!
run_lane "$new_display" "${lane_two[@]}" >"$artifacts/lane2.txt" 2>&1 || failed=1
wait "$first" || failed=1
cat "$artifacts/lane1.txt" "$artifacts/lane2.txt" | sort
[ "$failed" -eq 0 ] || fail "the game did not take damaged data as it should (see above)"
echo "bad data: ${#cases[@]} runs on damaged files, every one as expected"
