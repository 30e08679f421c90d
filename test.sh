#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
GV_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$GV_ROOT/tools.sh"
gv_install_missing
BUILD="${GV_BUILD_DIR:-$GV_ROOT/build}"
# GV_CMAKE_ARGS adds CMake options (CI: -DGV_WERROR=ON, -DGV_SANITIZE=ON); arguments go to ctest.
# shellcheck disable=SC2086
gv_build "$BUILD" ${GV_CMAKE_ARGS:-}
gv_ctest "$BUILD" "$@"
