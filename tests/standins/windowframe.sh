#!/bin/bash
# Runs the window-frame check (the test program given) under a real X server with a window
# manager, Xvfb and openbox, at each screen size the program must serve, each on a free display
# of its own. Without Xvfb, openbox or the X utilities the check is skipped (exit code 77), not
# failed.
set -u
test_bin="$1"
for program in Xvfb openbox xdpyinfo xprop; do
    if ! command -v "$program" >/dev/null; then
        echo "SKIP: $program is not installed; the window frame check needs Xvfb, openbox and x11-utils"
        exit 77
    fi
done

scratch="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    pids=()
}
trap 'cleanup; rm -rf "$scratch"' EXIT

# Waits up to 10 s for a condition (a command); gives up at once when the process named by the
# first argument has ended.
wait_for() {
    local pid="$1"
    shift
    for _ in $(seq 100); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts Xvfb at SIZE on a free display and openbox on it; sets display. Returns 1 when the X
# server died or never answered (the caller tries a new display), 2 when openbox could not take
# the screen of a running server.
start_screen() {
    local size="$1" xvfb wm
    : >"$scratch/display"
    # -noreset: the probe below is the first client to leave, which would otherwise reset the
    # server and refuse connections for that while.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    xvfb=$!
    pids+=("$xvfb")
    # Xvfb writes its display number once it has chosen it; it serves once a client gets an answer.
    if ! wait_for "$xvfb" test -s "$scratch/display"; then
        echo "Xvfb did not start at $size:"; cat "$scratch/xvfb.log"
        return 1
    fi
    display=":$(head -n1 "$scratch/display")"
    if ! wait_for "$xvfb" xdpyinfo -display "$display" >/dev/null 2>&1; then
        echo "Xvfb on $display did not answer at $size:"; cat "$scratch/xvfb.log"
        return 1
    fi
    # openbox with its own settings folders, nothing of the user's.
    mkdir -p "$scratch/home"
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        DISPLAY="$display" openbox >"$scratch/openbox.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    # openbox manages the screen once it names itself on the root window.
    if ! wait_for "$wm" sh -c "xprop -display '$display' -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"; then
        if ! kill -0 "$xvfb" 2>/dev/null; then
            echo "Xvfb on $display ended before openbox took it:"; cat "$scratch/xvfb.log" "$scratch/openbox.log"
            return 1
        fi
        echo "openbox did not start at $size on $display:"; cat "$scratch/openbox.log"
        return 2
    fi
}

rc=0
for size in 1024x768 1400x900; do
    started=0
    for attempt in 1 2 3; do
        start_screen "$size"
        status=$?
        [ "$status" -eq 0 ] && started=1
        [ "$status" -ne 1 ] && break
        cleanup
        echo "(attempt $attempt of 3)"
    done
    if [ "$started" -eq 0 ]; then
        echo "FAIL: no X server with openbox at $size"
        exit 1
    fi
    echo "== $size on $display"
    DISPLAY="$display" QT_QPA_PLATFORM=xcb GV_SCREEN="$size" "$test_bin" || rc=1
    cleanup
done
exit $rc
