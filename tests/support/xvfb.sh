# Sourced by the scripts that need an X server of their own (bash).
#
# gv_start_xvfb SIZE LOG: starts Xvfb at SIZE (e.g. 1400x900) on a display number the server
# chooses and holds itself, so that any number of copies can run at once and none ever talks to
# another's server; its messages go to LOG. Sets display (":N") and xvfb_pid. Returns 1, with the
# end of LOG on stdout, when the server ended before it served.
gv_start_xvfb() {
    local size="$1" log="$2" number
    number="$(mktemp)"
    # -displayfd: the server writes its number once it accepts clients. -noreset: a probe that is
    # the first client to leave would otherwise reset the server and refuse connections meanwhile.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number" 2>"$log" &
    xvfb_pid=$!
    while ! [ -s "$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
        sleep 0.05
    done
    # The number ends with a line feed; a server that died may have written part of it.
    display=":$(head -n1 "$number")"
    if ! grep -q '^[0-9][0-9]*$' "$number" || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        rm -f "$number"
        kill "$xvfb_pid" 2>/dev/null
        echo "Xvfb did not start at $size:"
        tail -c 2000 "$log"
        return 1
    fi
    rm -f "$number"
}

# gv_wait_for PID COMMAND...: waits up to 10 s for COMMAND to succeed; gives up at once when
# process PID has ended.
gv_wait_for() {
    local pid="$1"
    shift
    for _ in $(seq 100); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
