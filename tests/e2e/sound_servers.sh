#!/usr/bin/env bash
# The real game's sound through the sound servers a desktop has, found the
# usual way (in the runtime directory): PulseAudio, and PipeWire with its
# PulseAudio service. Each plays into a null sink recorded through its
# monitor; the music must be heard and a formation's sound stand out of it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" sound_servers
trap stop_desktop EXIT
recording="/usr/bin/python3 $(dirname "$0")/recording.py"
music_floor_dbfs=-50  # far above the null sink's silence, far below the music
effect_rise_db=6      # how far above the music the formation's sound must reach
bytes_per_second=176400  # signed 16-bit stereo at 44.1 kHz

start_pulseaudio() {
    start_desktop_program pulseaudio pulseaudio --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --disallow-exit -n -L "module-null-sink sink_name=orbivane" \
        -L module-native-protocol-unix
}

# PipeWire needs a session bus and its session manager to link a stream to a sink.
start_pipewire() {
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$artifacts/dbus.pid")
    export DBUS_SESSION_BUS_ADDRESS
    desktop_pids+=($(cat "$artifacts/dbus.pid"))
    start_desktop_program pipewire pipewire
    # WirePlumber gives up at once ("Failed to connect to PipeWire") when
    # PipeWire's socket is not there yet, as on a loaded machine.
    for _ in $(seq 100); do
        timeout 3 pw-cli info 0 >/dev/null 2>&1 && break
        sleep 0.1
    done
    timeout 3 pw-cli info 0 >/dev/null 2>&1 || fail "pipewire did not answer in 10 s"
    start_desktop_program wireplumber wireplumber
    start_desktop_program pipewire-pulse pipewire-pulse
    # The default sink lives in the session manager's "default" metadata:
    # until WirePlumber has made it, setting the default sink is refused
    # with "Not supported", and on a loaded machine that takes a while.
    for _ in $(seq 100); do
        pw-cli ls Metadata 2>/dev/null | grep -q 'metadata.name = "default"' && return
        sleep 0.1
    done
    fail "pipewire: WirePlumber made no default metadata in 10 s: $(tail -n 3 "$artifacts/wireplumber.log")"
}

# recorded_seconds SERVER: how much the recording holds so far. The sink
# sends nothing while nothing plays, so the recording's own length, not the
# clock, says where in it an event falls.
recorded_seconds() {
    echo "scale=3; $(stat -c %s "$artifacts/$1/recording.raw") / $bytes_per_second" | bc
}

# wait_for_music SERVER: until the last second recorded is as loud as music
# (the game loads the music behind its title, slowly on a busy machine), 30 s
# at most; prints where in the recording that second starts, or its levels
# when the music never came.
wait_for_music() {
    local deadline=$((SECONDS + 30)) now median loudest
    while :; do
        now=$(recorded_seconds "$1")
        if awk -v now="$now" 'BEGIN { exit !(now >= 1) }'; then
            read -r median loudest <<<"$($recording loudness "$artifacts/$1/recording.raw" \
                "$(echo "$now - 1" | bc)" "$now")"
            awk -v m="$median" -v f="$music_floor_dbfs" 'BEGIN { exit !(m > f) }' &&
                { echo "$now - 1" | bc; return 0; }
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            { echo "${median:-no} dBFS (median), ${loudest:-no} dBFS (loudest) at ${now} s"; return 1; }
        sleep 0.2
    done
}

# hear_the_game SERVER: starts the server, plays and records, checks the levels.
hear_the_game() {
    local server=$1 first_part=${#desktop_pids[@]} music effect music_start music_end formed
    export XDG_RUNTIME_DIR="$artifacts/$server/runtime" HOME="$artifacts/$server/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    "start_$server"
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || fail "$server did not answer"
    [ "$server" = pulseaudio ] || pactl load-module module-null-sink sink_name=orbivane >/dev/null
    pactl set-default-sink orbivane
    start_desktop_program parec sh -c "exec parec --device=orbivane.monitor --format=s16le \
        --rate=44100 --channels=2 --latency-msec=20 --raw >'$artifacts/$server/recording.raw'"
    start_game "$game" "$artifacts"
    pactl list short sink-inputs | grep -q . || fail "$server: the game plays nothing into the server"
    music_start=$(wait_for_music "$server") || fail "$server: no music in the recording: $music_start"
    # Two seconds of the music the game plays on its own, from where it was first heard.
    sleep 2
    music_end=$(recorded_seconds "$server")
    click $title_click
    click $toy_button
    click $instructions_click
    xdotool mousemove --window "$game_window" 303 250
    sleep 0.15
    click 300 250
    wait_for_line "$artifacts/stdout.txt" "forming a new mass" 10 || fail "$server: a click on the field formed no mass"
    formed=$(recorded_seconds "$server")
    sleep 2
    quit_with_escape
    [ "$game_status" -eq 0 ] || fail "$server: Escape ended the game with status $game_status"
    [ ! -s "$artifacts/stderr.txt" ] || fail "$server: the game wrote to stderr: $(head -5 "$artifacts/stderr.txt")"

    read -r music _ <<<"$($recording loudness "$artifacts/$server/recording.raw" "$music_start" "$music_end")"
    read -r _ effect <<<"$($recording loudness "$artifacts/$server/recording.raw" "$(echo "$formed - 0.5" | bc)" "$(echo "$formed + 1.5" | bc)")"
    echo "music ${music} dBFS (median of 100 ms windows), loudest after the formation ${effect} dBFS" \
        >"$artifacts/$server/levels.txt"
    awk -v m="$music" -v f="$music_floor_dbfs" 'BEGIN { exit !(m > f) }' ||
        fail "$server: no music in the recording: $(cat "$artifacts/$server/levels.txt")"
    awk -v m="$music" -v e="$effect" -v r="$effect_rise_db" 'BEGIN { exit !(e > m + r) }' ||
        fail "$server: the formation's sound does not show: $(cat "$artifacts/$server/levels.txt")"
    echo "$server: $(cat "$artifacts/$server/levels.txt")"
    stop_desktop "$first_part"
}

start_display 1280x1024
unset SDL_AUDIODRIVER PULSE_SERVER
hear_the_game pulseaudio
hear_the_game pipewire
