#!/bin/bash
# Runs a test program (the command given) under an X server of its own, Xvfb, on the xcb
# platform. Without Xvfb or xdpyinfo the test is skipped (exit code 77), not failed.
set -u
. "$(dirname "$0")/../support/xvfb.sh"
for program in Xvfb xdpyinfo; do
    if ! command -v "$program" >/dev/null; then
        echo "SKIP: $program is not installed; the test needs Xvfb and x11-utils"
        exit 77
    fi
done
log="$(mktemp)"
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$log"' EXIT
xvfb_pid=
gv_start_xvfb 1024x768 "$log" || exit 1
if ! gv_wait_for "$xvfb_pid" xdpyinfo -display "$display" >/dev/null 2>&1; then
    echo "Xvfb on $display did not answer:"
    tail -c 2000 "$log"
    exit 1
fi
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
