# Shared by start.sh and test.sh: installs the Debian packages that are missing, then builds.
GV_PACKAGES="g++ cmake make pkg-config qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n qt6-5compat-dev
libqt6sql6-ibase libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev
libgl1-mesa-dev xvfb xauth libmozjs-102-dev poppler-utils
libvmime-dev zlib1g-dev python3-aiosmtpd dovecot-core dovecot-pop3d designer-qt6 x11-utils ccache ninja-build eatmydata openbox"

# Says which set-up step failed and why, in one line, and ends the script.
gv_setup_fail() {
    echo "set-up failed: $*" >&2
    exit 1
}

gv_install_missing() {
    local missing
    # One query for all of them, read by one awk: a process per package costs seconds on a busy
    # machine. dpkg-query exits 1 when any package is unknown to it (never installed); its answer
    # for the others is still whole, so the status is not a failure here.
    # shellcheck disable=SC2086
    missing="$({ dpkg-query -W -f='${Package} ${Status}\n' $GV_PACKAGES 2>/dev/null || true; } |
               awk -v want="$GV_PACKAGES" '/ install ok installed$/ { ok[$1] = 1 }
                   END { n = split(want, w, /[ \t\n]+/); for (i = 1; i <= n; i++) if (w[i] != "" && !(w[i] in ok)) printf " %s", w[i] }')"
    [ -n "$missing" ] || return 0
    echo "Installing:$missing"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null ||
            gv_setup_fail "installing packages needs root, and sudo is not installed; run the script as root"
        sudo=(sudo)
    fi
    # env keeps the setting when sudo would drop it from the environment.
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
        gv_setup_fail "apt-get update could not read the package lists (is a package registry reachable, and did sudo let it run?)"
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing ||
        gv_setup_fail "apt-get install could not install:$missing"
}

# gv_build DIR [CMAKE_ARGS...]: configures DIR when it is new or options are given, then builds
# GV_BUILD_TARGET (everything by default). GV_JOBS sets the parallel jobs (all cores by default).
# A new folder uses Ninja, which decides that nothing needs building far faster than make.
gv_build() {
    local dir="$1"
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        local generator=()
        command -v ninja >/dev/null && generator=(-G Ninja)
        cmake -S "$GV_ROOT" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    elif [ "$#" -gt 0 ]; then
        cmake -S "$GV_ROOT" -B "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir" --parallel "${GV_JOBS:-$(nproc)}" ${GV_BUILD_TARGET:+--target "$GV_BUILD_TARGET"}
}

# gv_ctest DIR [CTEST_ARGS...]: runs the tests of the build folder DIR. Tests need no durable
# writes, and Firebird flushes every commit to disk: eatmydata, when installed, makes those flushes
# no-ops, which halves the database tests' time.
gv_ctest() {
    local dir="$1"
    shift
    local runner=()
    command -v eatmydata >/dev/null && runner=(eatmydata)
    (cd "$dir" && QT_QPA_PLATFORM=offscreen "${runner[@]}" ctest --output-on-failure --no-tests=error \
        --timeout 300 --parallel "${GV_JOBS:-$(nproc)}" "$@")
}
