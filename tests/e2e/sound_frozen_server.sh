#!/usr/bin/env bash
# Escape ends the game while its sound server is frozen (stopped with
# SIGSTOP, as a server stuck on a Bluetooth device is): on PulseAudio through
# SDL's driver, and on PipeWire through the game's own streams.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
begin_run "$1" "$2" sound_frozen_server
trap stop_desktop EXIT
start_display 1280x1024
unset SDL_AUDIODRIVER PULSE_SERVER
quit_while_frozen pulseaudio
SDL_AUDIODRIVER=pipewire quit_while_frozen pipewire
