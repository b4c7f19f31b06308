#!/usr/bin/env bash
# The game where SDL would play through its own PipeWire driver, on a
# PipeWire server of the run's own with a null sink recorded through its
# monitor: the music plays 20 s without a gap, the effects' stream asks for
# within a factor of two of the 40 ms they ask PulseAudio for, a formation is
# heard, and after PipeWire is stopped and started again the game's streams
# come back and a formation is heard again. Then PipeWire without its
# PulseAudio service: the game finds it and its music is heard.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" sound_pipewire_driver
trap stop_desktop EXIT
start_display 1280x1024
unset SDL_AUDIODRIVER PULSE_SERVER
hear_the_game_on_pipewires_driver
hear_the_game_on_pipewire_alone
