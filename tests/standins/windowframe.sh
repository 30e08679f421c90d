#!/bin/bash
# Runs the window-frame check (the test program given) under a real X server with a window
# manager, Xvfb and openbox, at each screen size the program must serve, each on a free display
# of its own. Without Xvfb, openbox or the X utilities the check is skipped (exit code 77), not
# failed.
set -u
test_bin="$1"
. "$(dirname "$0")/../support/xvfb.sh"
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

# Starts Xvfb at SIZE on a display of its own and openbox on it; sets display. Returns 1 when the
# X server died or never answered (the caller tries again), 2 when openbox could not take the
# screen of a running server.
start_screen() {
    local size="$1" xvfb wm
    gv_start_xvfb "$size" "$scratch/xvfb.log" || return 1
    xvfb=$xvfb_pid
    pids+=("$xvfb")
    if ! gv_wait_for "$xvfb" xdpyinfo -display "$display" >/dev/null 2>&1; then
        echo "Xvfb on $display did not answer at $size:"; tail -c 2000 "$scratch/xvfb.log"
        return 1
    fi
    # openbox with its own settings folders, nothing of the user's.
    mkdir -p "$scratch/home"
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        DISPLAY="$display" openbox >"$scratch/openbox.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    # openbox manages the screen once it names itself on the root window.
    if ! gv_wait_for "$wm" sh -c "xprop -display '$display' -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"; then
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
