#!/usr/bin/env bash
# Times ./start.sh from its call to the main window on screen, on a tree that is already built
# (run ./start.sh once first). Starts its own virtual display; prints one line per run and the median.
set -euo pipefail
GV_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
. "$GV_ROOT/tests/support/xvfb.sh"
xvfb_log="$(mktemp)"
gv_start_xvfb 1400x900 "$xvfb_log" || exit 1
trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$xvfb_log"' EXIT

times=()
for i in $(seq "$runs"); do
    start=$(date +%s.%N)
    DISPLAY="$display" setsid "$GV_ROOT/start.sh" >/tmp/bench_start.$$.log 2>&1 &
    app=$!
    shown=""
    for _ in $(seq 600); do
        if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q '"Gorvane"'; then
            shown=$(date +%s.%N)
            break
        fi
        sleep 0.02
    done
    kill -- -"$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    if [ -z "$shown" ]; then
        echo "run $i: no main window within 12 s (log: /tmp/bench_start.$$.log)" >&2
        exit 1
    fi
    t=$(awk -v a="$start" -v b="$shown" 'BEGIN { print b - a }')
    printf 'run %d: %.2f s from ./start.sh to the main window\n' "$i" "$t"
    times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "median: %.2f s (%d runs)\n", a[int((NR + 1) / 2)], NR }'
