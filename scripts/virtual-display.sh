# Sourced by the scripts that need an X display. start_virtual_display_if_none
# starts Xvfb on a display number the server picks free itself (so two runs
# on one machine never take the same one) when DISPLAY is unset, exports
# DISPLAY, and stops the server when the calling script exits.

virtual_display_pid=""

stop_virtual_display() { [ -n "$virtual_display_pid" ] && kill "$virtual_display_pid" 2>/dev/null || true; }

start_virtual_display_if_none() {
    [ -n "${DISPLAY:-}" ] && return 0
    local number_file
    number_file=$(mktemp)
    # -noreset: by default the server resets whenever its last client leaves,
    # and refuses the clients that arrive meanwhile (tests start and stop
    # clients all the time).
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    virtual_display_pid=$!
    trap stop_virtual_display EXIT
    for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -d '\n' <"$number_file")"
    rm -f "$number_file"
    echo "==> started Xvfb on $DISPLAY"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
}
