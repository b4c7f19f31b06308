#!/usr/bin/env bash
# The game on SDL's own PipeWire driver, on a PipeWire server of the run's
# own with a null sink recorded through its monitor: the music is heard (its
# gaps over 20 s are printed), and the effects' node asks for within a factor
# of two of the 40 ms they ask PulseAudio for.
set -euo pipefail
source "$(dirname "$0")/sound_servers.sh"
begin_run "$1" "$2" sound_pipewire_driver
trap stop_desktop EXIT
start_display 1280x1024
unset SDL_AUDIODRIVER PULSE_SERVER
hear_the_music_on_pipewires_driver
