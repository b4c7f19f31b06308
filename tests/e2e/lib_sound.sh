#!/usr/bin/env bash
# The end-to-end runs' sound: sound servers of a run's own, found the usual
# way (in the runtime directory), PulseAudio, and PipeWire with its session
# manager and PulseAudio service, each playing into a null sink recorded
# through its monitor; what the recording holds, and the game's streams as
# the server lists them. Sourced by lib.sh.
recording="/usr/bin/python3 $e2e_dir/recording.py"
music_floor_dbfs=-50  # far above the null sink's silence, far below the music
effect_rise_db=6      # how far above the music the formation's sound must reach
bytes_per_second=176400  # signed 16-bit stereo at 44.1 kHz
gapless_music_seconds=20  # how long the music on PipeWire's own driver must play without a gap
recording_latency_ms=20
# PipeWire runs its whole graph at the shortest latency a stream asks for: a
# recorder asking for 20 ms would wake the game's streams twice as often as
# they ask (every 10.7 ms), so where the music's gaps are judged it asks for
# as much as scripts/bench-audio's recorder.
judging_recording_latency_ms=200
effects_latency_ms=$(sed -n 's/^constexpr int32_t audioServerLatencyMs = \([0-9]*\);.*/\1/p' \
    "$e2e_dir/../../sound/audio_output.h")
music_latency_ms=$(sed -n 's/^constexpr int32_t musicServerLatencyMs = \([0-9]*\);.*/\1/p' \
    "$e2e_dir/../../sound/audio_output.h")
server_away_seconds=3     # longer than the game takes to notice the server gone
streams_back_seconds=5    # how soon the game's streams must be back on the returned server
restart_signals=(TERM KILL TERM KILL TERM KILL)  # servers stopped, and crashed
# Where each round's formation is made, in window pixels: every point at
# least 300 pixels (29 units) from the others, so no round's 10-unit
# gathering circle finds its rocks already taken by an earlier round's.
formation_x=(200 500 800 350 650 950)
formation_y=(250 250 250 550 550 550)
# The first restarts still grow the game's memory as its heap settles into
# the outputs' coming and going; on a 15-core machine, with a thread per
# core in the software renderer, that takes four (4.5 to 7.6, 1.8 to 2.2,
# 0.4 to 1.4 and 0.5 to 0.7 MB, measured over three runs), and from the fifth
# on a restart adds -0.07 to +0.39 MB (ten restarts in a row: restarts 5 to
# 10 within 0.07 MB of nothing). So only the fifth and sixth are judged:
# together they may add this much (play between restarts is not counted). A
# leaked connection or thread shows in the open files and threads, which
# every restart must leave as they were. The sanitized build's leaks are
# LeakSanitizer's to find.
settling_restarts=4
rss_growth_kb=1024

# As a desktop's PulseAudio, it remembers each stream's volume (stream-restore).
start_pulseaudio() {
    start_desktop_program pulseaudio pulseaudio --daemonize=no --exit-idle-time=-1 \
        --use-pid-file=no --disallow-exit -n -L "module-null-sink sink_name=orbivane" \
        -L module-native-protocol-unix -L module-stream-restore
}

# PipeWire needs a session bus and its session manager to link a stream to a sink.
start_pipewire_and_its_manager() {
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
}

start_pipewire() {
    start_pipewire_and_its_manager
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

# start_pipewire_alone: PipeWire and its session manager without the
# PulseAudio service, as some desktops run it, with a null sink of its own
# made the default.
start_pipewire_alone() {
    export XDG_RUNTIME_DIR="$artifacts/pipewire-alone/runtime" HOME="$artifacts/pipewire-alone/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    start_pipewire_and_its_manager
    pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=orbivane
        media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' >/dev/null
    local sink=""
    for _ in $(seq 100); do
        sink=$(pw-cli ls Node 2>/dev/null | awk '/^\tid/ { id = $2 } /node.name = "orbivane"/ { print id }' | tr -d ,)
        [ -n "$sink" ] && wpctl set-default "$sink" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "pipewire alone: no default null sink in 10 s: $(tail -n 3 "$artifacts/wireplumber.log")"
}

# hear_the_game_on_pipewire_alone: with no PulseAudio service to speak to,
# the game plays on its own PipeWire streams, found as SDL finds a server,
# and its music is heard on the sink.
hear_the_game_on_pipewire_alone() {
    local first_part=${#desktop_pids[@]} music
    start_pipewire_alone
    start_game "$game" "$artifacts"
    for _ in $(seq 100); do
        [ "$(pw-dump 2>/dev/null | /usr/bin/python3 "$e2e_dir/pipewire_nodes.py" property Music media.name)" = Music ] &&
            break
        sleep 0.1
    done
    timeout 3 pw-record --target orbivane -P '{ stream.capture.sink=true }' --rate 44100 --channels 2 \
        --format s16 "$artifacts/pipewire-alone/recording.wav" || true
    sox "$artifacts/pipewire-alone/recording.wav" -t raw "$artifacts/pipewire-alone/recording.raw"
    read -r music _ <<<"$($recording loudness "$artifacts/pipewire-alone/recording.raw" 0.5 2.5)"
    echo "pipewire alone: music ${music:-no} dBFS (median of 100 ms windows)"
    awk -v m="${music:--120}" -v f="$music_floor_dbfs" 'BEGIN { exit !(m > f) }' ||
        fail "pipewire alone: the music was not heard: ${music:-nothing recorded}"
    quit_quietly "pipewire alone"
    stop_desktop "$first_part"
}

# quit_quietly LABEL: Escape ends the game with status 0, and the sound
# wrote nothing on stderr on the way.
quit_quietly() {
    quit_cleanly "$1"
    [ ! -s "$artifacts/stderr.txt" ] || fail "$1: the game wrote to stderr: $(head -5 "$artifacts/stderr.txt")"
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

# check_levels SERVER MUSIC_START MUSIC_END FORMED NAME: the music between its
# start and end must be heard in SERVER's recording, and the sound of the
# formation made at FORMED stand out of it; the levels go to NAME's file.
check_levels() {
    local music effect levels="$artifacts/$1/levels-$5.txt"
    read -r music _ <<<"$($recording loudness "$artifacts/$1/recording.raw" "$2" "$3")"
    read -r _ effect <<<"$($recording loudness "$artifacts/$1/recording.raw" "$(echo "$4 - 0.5" | bc)" "$(echo "$4 + 1.5" | bc)")"
    echo "music ${music} dBFS (median of 100 ms windows), loudest after the formation ${effect} dBFS" >"$levels"
    awk -v m="$music" -v f="$music_floor_dbfs" 'BEGIN { exit !(m > f) }' ||
        fail "$5: no music in the recording: $(cat "$levels")"
    awk -v m="$music" -v e="$effect" -v r="$effect_rise_db" 'BEGIN { exit !(e > m + r) }' ||
        fail "$5: the formation's sound does not show: $(cat "$levels")"
    echo "$5: $(cat "$levels")"
}

# hear_the_game SERVER: starts the server, plays and records, checks the levels.
hear_the_game() {
    local server=$1 first_part=${#desktop_pids[@]} music_start music_end formed
    start_server "$server"
    start_game "$game" "$artifacts"
    pactl list short sink-inputs | grep -q . || fail "$server: the game plays nothing into the server"
    music_start=$(wait_for_music "$server") || fail "$server: no music in the recording: $music_start"
    # Two seconds of the music the game plays on its own, from where it was first heard.
    sleep 2
    music_end=$(recorded_seconds "$server")
    walk_into toy
    xdotool mousemove --window "$game_window" 303 250
    sleep 0.15
    click 300 250
    wait_for_line "$artifacts/stdout.txt" "forming a new mass" 10 || fail "$server: a click on the field formed no mass"
    formed=$(recorded_seconds "$server")
    sleep 2
    quit_quietly "$server"

    check_levels "$server" "$music_start" "$music_end" "$formed" "$server"
    stop_desktop "$first_part"
}

# start_recording SERVER: records the null sink's monitor into a fresh file,
# asking the server to hold recording_latency_ms of it.
start_recording() {
    start_desktop_program parec sh -c "exec parec --device=orbivane.monitor --format=s16le \
        --rate=44100 --channels=2 --latency-msec=$recording_latency_ms --raw >'$artifacts/$1/recording.raw'"
}

# start_server SERVER: starts it in a fresh runtime directory with the null
# sink as its default, and records the sink.
start_server() {
    export XDG_RUNTIME_DIR="$artifacts/$1/runtime" HOME="$artifacts/$1/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    "start_$1"
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl info >/dev/null 2>&1 || fail "$1 did not answer"
    [ "$1" = pulseaudio ] || pactl load-module module-null-sink sink_name=orbivane >/dev/null
    pactl set-default-sink orbivane
    start_recording "$1"
}

# game_usage: "RSS_KB THREADS OPEN_FILES" of the running game.
game_usage() {
    echo "$(awk '/^VmRSS:/ { rss = $2 } /^Threads:/ { threads = $2 } END { print rss, threads }' \
        "/proc/$game_pid/status") $(ls "/proc/$game_pid/fd" | wc -l)"
}

# game_streams: how many of the game's two streams the server plays.
game_streams() {
    pactl list sink-inputs 2>/dev/null | grep -cE 'media.name = "(Sound effects|Music)"' || true
}

# restart_pulseaudio ROUND SIGNAL: stops the server with SIGNAL, leaves it
# away for longer than the game takes to notice, and starts it again with a
# fresh recording; the game's two streams must be back within a few seconds.
restart_pulseaudio() {
    kill "-$2" "$server_pid"
    wait "$server_pid" 2>/dev/null || true
    sleep "$server_away_seconds"
    kill -0 "$game_pid" 2>/dev/null || fail "restart $1: the game ended while the server was away"
    mv "$artifacts/pulseaudio/recording.raw" "$artifacts/pulseaudio/recording-before-restart-$1.raw"
    start_pulseaudio
    server_pid=${desktop_pids[-1]}
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl set-default-sink orbivane
    start_recording pulseaudio
    for _ in $(seq $((streams_back_seconds * 10))); do
        [ "$(game_streams)" -eq 2 ] && return 0
        sleep 0.1
    done
    fail "restart $1: the game has $(game_streams) of its 2 streams on the server ${streams_back_seconds} s after it came back"
}

# hear_the_game_after_restarts: the game plays on PulseAudio, which is
# stopped and started again six times; each time the music comes back and
# a formation is heard, and across each restart the game's threads stay as
# they were and its memory all but flat.
hear_the_game_after_restarts() {
    local first_part=${#desktop_pids[@]} round music_start music_end formed before rss threads files
    local rss_before threads_before files_before rss_growth=0
    start_server pulseaudio
    server_pid=${desktop_pids[first_part]}
    start_game "$game" "$artifacts"
    wait_for_music pulseaudio >/dev/null || fail "restarts: no music before the first restart"
    walk_into toy
    for round in $(seq "${#restart_signals[@]}"); do
        read -r rss_before threads_before files_before <<<"$(game_usage)"
        restart_pulseaudio "$round" "${restart_signals[round - 1]}"
        music_start=$(wait_for_music pulseaudio) || fail "restart $round: no music after the server came back: $music_start"
        read -r rss threads files <<<"$(game_usage)"
        echo "restart $round: the game's RSS went from $rss_before to $rss kB, its threads from" \
            "$threads_before to $threads, its open files from $files_before to $files"
        [ "$threads" -eq "$threads_before" ] && [ "$files" -eq "$files_before" ] ||
            fail "restart $round: the game's threads went from $threads_before to $threads, its open files from $files_before to $files"
        [ "$round" -le "$settling_restarts" ] || rss_growth=$((rss_growth + rss - rss_before))
        sleep 1
        music_end=$(recorded_seconds pulseaudio)
        before=$(formed)
        xdotool mousemove --window "$game_window" $((${formation_x[round - 1]} + 3)) "${formation_y[round - 1]}"
        sleep 0.15
        click "${formation_x[round - 1]}" "${formation_y[round - 1]}"
        for _ in $(seq 100); do [ "$(formed)" -gt "$before" ] && break; sleep 0.1; done
        [ "$(formed)" -gt "$before" ] || fail "restart $round: a click on the field formed no mass"
        formed=$(recorded_seconds pulseaudio)
        sleep 2
        check_levels pulseaudio "$music_start" "$music_end" "$formed" "restart-$round"
    done
    built_with_sanitizers || [ "$rss_growth" -le "$rss_growth_kb" ] ||
        fail "restarts: the game's memory grew by $rss_growth kB over the restarts after the first $settling_restarts"
    quit_quietly "restarts"
    stop_desktop "$first_part"
}

# node_latency_ms NAME: the latency the node of that name asks PipeWire for, in ms.
node_latency_ms() {
    pw-dump | /usr/bin/python3 "$e2e_dir/pipewire_nodes.py" latency "$1"
}

# form_and_hear SERVER X NAME: a formation made at X on the toy's field must
# be heard above the music of the second before it, in SERVER's recording.
form_and_hear() {
    local music_start music_end before formed
    music_end=$(recorded_seconds "$1")
    music_start=$(echo "$music_end - 1" | bc)
    before=$(formed)
    xdotool mousemove --window "$game_window" $(($2 + 3)) 250
    sleep 0.15
    click "$2" 250
    for _ in $(seq 100); do [ "$(formed)" -gt "$before" ] && break; sleep 0.1; done
    [ "$(formed)" -gt "$before" ] || fail "$3: a click on the field formed no mass"
    formed=$(recorded_seconds "$1")
    sleep 2
    check_levels "$1" "$music_start" "$music_end" "$formed" "$3"
}

# stop_programs FIRST: stops the desktop's programs from that one on, the game playing on.
stop_programs() {
    local index
    for ((index = ${#desktop_pids[@]} - 1; index >= $1; index--)); do
        kill "${desktop_pids[index]}" 2>/dev/null || true
        wait "${desktop_pids[index]}" 2>/dev/null || true
    done
    desktop_pids=("${desktop_pids[@]:0:$1}")
}

# music_gaps SERVER FROM: the gaps in SERVER's recording from FROM seconds on.
music_gaps() {
    tail -c +$(($(echo "$2 * $bytes_per_second / 4" | bc) * 4 + 1)) "$artifacts/$1/recording.raw" \
        >"$artifacts/$1/music.raw"
    /usr/bin/python3 "$e2e_dir/../../bench/audio_gaps.py" gaps "$artifacts/$1/music.raw"
}

# hear_the_game_on_pipewires_driver: the game on SDL's choice of PipeWire's
# own driver. Its music must play without a gap, each stream ask PipeWire for
# about the latency it asks PulseAudio for, and a formation be heard; then
# PipeWire (with its session manager and PulseAudio service) is stopped and
# started again, and within a few seconds the game's streams are back and a
# formation is heard again.
hear_the_game_on_pipewires_driver() {
    local first_part=${#desktop_pids[@]} music_start effects_ms music_ms gaps
    recording_latency_ms=$judging_recording_latency_ms
    start_server pipewire
    SDL_AUDIODRIVER=pipewire start_game "$game" "$artifacts"
    music_start=$(wait_for_music pipewire) || fail "pipewire driver: no music in the recording: $music_start"
    sleep "$gapless_music_seconds"
    effects_ms=$(node_latency_ms "Sound effects")
    music_ms=$(node_latency_ms "Music")
    gaps=$(music_gaps pipewire "$music_start")
    echo "pipewire driver: music $gaps; effects ask for ${effects_ms:-no} ms, music for ${music_ms:-no} ms"
    [[ "$gaps" == *" gaps=0 "* ]] || fail "pipewire driver: the music broke: $gaps"
    [ -n "$effects_ms" ] && [ "$effects_ms" -ge $((effects_latency_ms / 2)) ] &&
        [ "$effects_ms" -le $((effects_latency_ms * 2)) ] ||
        fail "pipewire driver: the effects ask for ${effects_ms:-no} ms, not about $effects_latency_ms ms"
    [ "${music_ms:-0}" -ge "$music_latency_ms" ] ||
        fail "pipewire driver: the music asks for ${music_ms:-no} ms, not its $music_latency_ms ms"
    walk_into toy
    form_and_hear pipewire 300 "pipewire driver"

    stop_programs "$first_part"
    sleep "$server_away_seconds"
    kill -0 "$game_pid" 2>/dev/null || fail "pipewire driver: the game ended while PipeWire was away"
    mv "$artifacts/pipewire/recording.raw" "$artifacts/pipewire/recording-before-restart.raw"
    start_server pipewire
    for _ in $(seq $((streams_back_seconds * 10))); do
        [ "$(game_streams)" -eq 2 ] && break
        sleep 0.1
    done
    [ "$(game_streams)" -eq 2 ] ||
        fail "pipewire driver: the game has $(game_streams) of its 2 streams on PipeWire ${streams_back_seconds} s after it came back"
    wait_for_music pipewire >/dev/null || fail "pipewire driver: no music after PipeWire came back"
    sleep 1
    form_and_hear pipewire 500 "pipewire driver, restarted"
    quit_quietly "pipewire driver"
    stop_desktop "$first_part"
}

# quit_with_the_server_frozen SERVER PID: stops the sound server's process in
# its tracks (as a server stuck on a Bluetooth device is), presses Escape and
# waits for the game to end while the server stays frozen, 20 s at most;
# prints how long the game took, and lets the server go on again.
quit_with_the_server_frozen() {
    local pressed ended
    kill -STOP "$2"
    xdotool mousemove --window "$game_window" 512 700 key Escape
    pressed=$(date +%s%N)
    for _ in $(seq 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    ended=$(date +%s%N)
    if kill -0 "$game_pid" 2>/dev/null; then
        kill -CONT "$2"
        fail "$1 frozen: the game was still running 20 s after Escape"
    fi
    kill -CONT "$2"
    game_status=0
    wait "$game_pid" || game_status=$?
    [ "$game_status" -eq 0 ] || fail "$1 frozen: Escape ended the game with status $game_status"
    echo "$1 frozen: the game ended $(((ended - pressed) / 1000000)) ms after Escape"
}

# quit_while_frozen SERVER: the game plays on SERVER, which freezes; Escape
# still ends the game.
quit_while_frozen() {
    local first_part=${#desktop_pids[@]} server_pid
    start_server "$1"
    # PulseAudio is the first program start_server starts; PipeWire comes
    # after its session bus.
    server_pid=${desktop_pids[first_part]}
    [ "$1" = pulseaudio ] || server_pid=${desktop_pids[first_part + 1]}
    start_game "$game" "$artifacts"
    wait_for_music "$1" >/dev/null || fail "$1 frozen: no music before the server froze"
    quit_with_the_server_frozen "$1" "$server_pid"
    stop_desktop "$first_part"
}

# stream_property MEDIA_NAME KEY: the property of the game's stream of that
# name, as the server lists it to a mixer (PipeWire through its PulseAudio
# service).
stream_property() {
    pactl list sink-inputs 2>/dev/null | awk -v name="$1" -v key="$2" '
        /^Sink Input #/ { if (found) exit; value = "" }
        $0 ~ "^[ \t]*media.name = \"" name "\"$" { found = 1 }
        $1 == key && $2 == "=" { value = $3; gsub(/"/, "", value) }
        END { if (found) print value }'
}

# stream_volume MEDIA_NAME: the volume of the game's stream of that name, in
# percent of its first channel.
stream_volume() {
    pactl list sink-inputs 2>/dev/null | awk -v name="$1" '
        /^Sink Input #/ { if (found) exit }
        /^[ \t]*Volume:/ { volume = $5; sub(/%/, "", volume) }
        $0 ~ "^[ \t]*media.name = \"" name "\"$" { found = 1 }
        END { if (found) print volume }'
}

# wait_for_streams LABEL: until the server plays both of the game's streams, 10 s at most.
wait_for_streams() {
    for _ in $(seq 100); do
        [ "$(game_streams)" -eq 2 ] && return 0
        sleep 0.1
    done
    fail "$1: the server plays $(game_streams) of the game's 2 streams"
}

# check_names_and_volumes LABEL: both streams show as the game's, with its
# name and icon, under their own media names; the music turned down to 30 %
# in the mixer is down at the next start, and the effects are not.
check_names_and_volumes() {
    local stream
    start_game "$game" "$artifacts"
    wait_for_streams "$1"
    for stream in "Music" "Sound effects"; do
        [ "$(stream_property "$stream" application.name)" = Orbivane ] &&
            [ "$(stream_property "$stream" application.icon_name)" = orbivane ] ||
            fail "$1: the mixer shows \"$stream\" as $(stream_property "$stream" application.name)" \
                "with the icon $(stream_property "$stream" application.icon_name)"
    done
    pactl set-sink-input-volume "$(stream_index Music)" 30%
    quit_quietly "$1"
    start_game "$game" "$artifacts"
    wait_for_streams "$1"
    echo "$1: music at $(stream_volume Music) %, effects at $(stream_volume "Sound effects") % after a restart"
    [ "$(stream_volume Music)" -eq 30 ] && [ "$(stream_volume "Sound effects")" -eq 100 ] ||
        fail "$1: after the music was turned down to 30 %, the next start plays the music at" \
            "$(stream_volume Music) % and the effects at $(stream_volume "Sound effects") %"
    quit_quietly "$1"
}

# stream_index MEDIA_NAME: the server's number for the game's stream of that name.
stream_index() {
    pactl list sink-inputs 2>/dev/null | awk -v name="$1" '
        /^Sink Input #/ { index_ = substr($3, 2) }
        $0 ~ "^[ \t]*media.name = \"" name "\"$" { print index_; exit }'
}
