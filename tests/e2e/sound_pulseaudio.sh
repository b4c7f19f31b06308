#!/usr/bin/env bash
# The real game's sound through a PulseAudio server, as on a desktop: the
# server (with a null sink, recorded through its monitor) is found the usual
# way, in the runtime directory; the music must be heard and a formation's
# sound must stand out of it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" sound_pulseaudio
trap stop_desktop EXIT
recording="/usr/bin/python3 $(dirname "$0")/recording.py"
music_floor_dbfs=-50  # far above the null sink's silence, far below the music
effect_rise_db=6      # how far above the music the formation's sound must reach

start_display 1280x1024
export XDG_RUNTIME_DIR="$artifacts/runtime" HOME="$artifacts/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset SDL_AUDIODRIVER PULSE_SERVER
start_desktop_program pulseaudio pulseaudio --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disallow-exit -n -L "module-null-sink sink_name=orbivane" \
    -L module-native-protocol-unix
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "the PulseAudio server did not answer: $(tail -5 "$artifacts/pulseaudio.log")"

start_desktop_program parec sh -c "exec parec --device=orbivane.monitor --format=s16le \
    --rate=44100 --channels=2 --latency-msec=20 --raw >'$artifacts/recording.raw'"
recording_start=$(date +%s.%N)
start_game "$game" "$artifacts"
pactl list short sink-inputs | grep -q . || fail "the game plays nothing into the server"
sleep 2
music_end=$(echo "$(date +%s.%N) - $recording_start" | bc)
click 512 700
click 800 473
click 512 700
xdotool mousemove --window "$game_window" 303 250
sleep 0.15
click 300 250
wait_for_line "$artifacts/stdout.txt" "forming a new mass" 10 || fail "a click on the field formed no mass"
formed=$(echo "$(date +%s.%N) - $recording_start" | bc)
sleep 2
quit_with_escape
[ "$game_status" -eq 0 ] || fail "Escape ended the game with status $game_status"
[ ! -s "$artifacts/stderr.txt" ] || fail "the game wrote to stderr: $(head -5 "$artifacts/stderr.txt")"

read -r music _ <<<"$($recording loudness "$artifacts/recording.raw" 1 "$music_end")"
read -r _ effect <<<"$($recording loudness "$artifacts/recording.raw" "$(echo "$formed - 0.5" | bc)" "$(echo "$formed + 1.5" | bc)")"
echo "music ${music} dBFS (median of 100 ms windows), loudest after the formation ${effect} dBFS" \
    >"$artifacts/levels.txt"
awk -v m="$music" -v f="$music_floor_dbfs" 'BEGIN { exit !(m > f) }' ||
    fail "no music in the recording: $(cat "$artifacts/levels.txt")"
awk -v m="$music" -v e="$effect" -v r="$effect_rise_db" 'BEGIN { exit !(e > m + r) }' ||
    fail "the formation's sound does not show: $(cat "$artifacts/levels.txt")"
echo "sound_pulseaudio: $(cat "$artifacts/levels.txt")"
