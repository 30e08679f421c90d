#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
GV_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GV_ROOT/tools.sh"
gv_install_missing
BUILD="${GV_BUILD_DIR:-$GV_ROOT/build}"
gv_build "$BUILD"
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
