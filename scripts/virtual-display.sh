# Sourced by the scripts that need an X display. start_virtual_display_if_none
# starts Xvfb on the first free display number when DISPLAY is unset, exports
# DISPLAY, and stops the server when the calling script exits.

virtual_display_pid=""

stop_virtual_display() { [ -n "$virtual_display_pid" ] && kill "$virtual_display_pid" 2>/dev/null || true; }

start_virtual_display_if_none() {
    [ -n "${DISPLAY:-}" ] && return 0
    local display_number=99
    while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
    echo "==> starting Xvfb on :${display_number}"
    # -noreset: by default the server resets whenever its last client leaves,
    # and refuses the clients that arrive meanwhile (tests start and stop
    # clients all the time).
    Xvfb ":${display_number}" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    virtual_display_pid=$!
    trap stop_virtual_display EXIT
    export DISPLAY=":${display_number}"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
}
