#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and starts the application.
set -euo pipefail
GV_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GV_ROOT/tools.sh"
gv_install_missing
BUILD="${GV_BUILD_DIR:-$GV_ROOT/build}"
# Only what the application needs; the tests and benchmarks are for ./test.sh.
GV_BUILD_TARGET=gv_app gv_build "$BUILD"
RUN="$BUILD/run"
if [ ! -x "$RUN/run" ]; then
    echo "start.sh: the build produced no $RUN/run, so there is nothing to start." >&2
    echo "Look at the build messages above for the error." >&2
    exit 1
fi
cd "$RUN"
# The first start creates the embedded database with a few dozen demo contractors.
QT_QPA_PLATFORM=offscreen ./ledger --demo-database
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Start it under a virtual display, for example:"
    echo "  xvfb-run -s '-screen 0 1280x1024x24' $RUN/run"
    exit 1
fi
exec ./run
