#!/usr/bin/env bash
# The real game's sound through the sound servers a desktop has: PulseAudio,
# and PipeWire with its PulseAudio service. The music must be heard and a
# formation's sound stand out of it. Then PulseAudio is stopped and started
# again under the playing game, six times: each time the game's streams must
# come back, a formation be heard, and the game's memory and threads stay as
# they were.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" sound_servers
trap stop_desktop EXIT
start_display 1280x1024
unset SDL_AUDIODRIVER PULSE_SERVER
hear_the_game pulseaudio
hear_the_game pipewire
hear_the_game_after_restarts
