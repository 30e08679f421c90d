#!/usr/bin/env bash
# Times ./start.sh from its call to the main window on screen, on a tree that is already built
# (run ./start.sh once first). Starts its own virtual display; prints one line per run, the median
# and its verdict: the goal is the main window within a couple of seconds, a median of at most 2 s.
#   bench/bench_start.sh [runs, default 5]
set -euo pipefail
GV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
goal=2
# A start that shows nothing for this long is stuck.
limit=30
. "$GV_ROOT/tests/support/xvfb.sh"
xvfb_log="$(mktemp)"
app_log="$(mktemp)"
gv_start_xvfb 1400x900 "$xvfb_log" || exit 1
trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$xvfb_log"' EXIT

times=()
for i in $(seq "$runs"); do
    start=$(date +%s.%N)
    DISPLAY="$display" setsid "$GV_ROOT/start.sh" >"$app_log" 2>&1 &
    app=$!
    shown=""
    while :; do
        if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"Gorvane"'; then
            shown=$(date +%s.%N)
            break
        fi
        # start.sh ended without a window, or the limit passed.
        kill -0 "$app" 2>/dev/null || break
        awk -v a="$start" -v b="$(date +%s.%N)" -v l="$limit" 'BEGIN { exit !(b - a > l) }' && break
        sleep 0.02
    done
    kill -- -"$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    if [ -z "$shown" ]; then
        echo "run $i: no main window within $limit s; what ./start.sh said (also in $app_log):" >&2
        tail -n 20 "$app_log" >&2
        exit 1
    fi
    t=$(awk -v a="$start" -v b="$shown" 'BEGIN { print b - a }')
    printf 'run %d: %.2f s from ./start.sh to the main window\n' "$i" "$t"
    times+=("$t")
done
rm -f "$app_log"
printf '%s\n' "${times[@]}" | sort -n | awk -v goal="$goal" '
    { a[NR] = $1 }
    END {
        m = a[int((NR + 1) / 2)]
        printf "median: %.2f s (%d runs)\n", m, NR
        met = m <= goal
        printf "  goal %s: ./start.sh to the main window (median %.2f s %s %d s)\n", met ? "met" : "missed", m,
               met ? "<=" : ">", goal
        printf "goals: %d met, %d missed\n", met, !met
    }'
