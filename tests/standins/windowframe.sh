#!/bin/bash
# Runs the window-frame check (the test program given) under a real X server with a window
# manager, Xvfb and openbox, at each screen size the program must serve, each on a free display
# of its own. Without Xvfb or openbox the check is skipped (exit code 77), not failed.
set -u
test_bin="$1"
for program in Xvfb openbox; do
    if ! command -v "$program" >/dev/null; then
        echo "SKIP: $program is not installed; the window frame check needs Xvfb and openbox"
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

# Waits up to 10 s for a condition (a command).
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

rc=0
for size in 1024x768 1400x900; do
    # Xvfb picks a free display itself and writes its number.
    : >"$scratch/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    pids+=($!)
    if ! wait_for test -s "$scratch/display"; then
        echo "FAIL: Xvfb did not start at $size:"; cat "$scratch/xvfb.log"
        exit 1
    fi
    display=":$(head -n1 "$scratch/display")"
    # openbox with its own settings folders, nothing of the user's.
    mkdir -p "$scratch/home"
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        DISPLAY="$display" openbox >"$scratch/openbox.log" 2>&1 &
    pids+=($!)
    # openbox manages the screen once it names itself on the root window.
    if command -v xprop >/dev/null; then
        if ! wait_for sh -c "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"; then
            echo "FAIL: openbox did not start at $size:"; cat "$scratch/openbox.log"
            exit 1
        fi
    else
        sleep 1
    fi
    echo "== $size on $display"
    DISPLAY="$display" QT_QPA_PLATFORM=xcb GV_SCREEN="$size" "$test_bin" || rc=1
    cleanup
done
exit $rc
