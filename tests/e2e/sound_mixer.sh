#!/usr/bin/env bash
# How a desktop's mixer shows the game, and what it remembers: on PulseAudio,
# on PipeWire through its PulseAudio service, and on PipeWire through the
# game's own streams, each output is the game's ("Orbivane", icon orbivane)
# under its own name, and each keeps the volume a player gave it, apart
# from the other.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" sound_mixer
trap stop_desktop EXIT
start_display 1280x1024
unset SDL_AUDIODRIVER PULSE_SERVER
first_part=${#desktop_pids[@]}
start_server pulseaudio
check_names_and_volumes pulseaudio
stop_desktop "$first_part"
start_server pipewire
check_names_and_volumes "pipewire's PulseAudio service"
stop_desktop "$first_part"
start_server pipewire
SDL_AUDIODRIVER=pipewire check_names_and_volumes "the game's own PipeWire streams"
