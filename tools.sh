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

# How long the set-up waits for another package tool (an update the machine runs on its own after
# boot, say) to let go of the package lock, in seconds.
GV_APT_LOCK_WAIT="${GV_APT_LOCK_WAIT:-1200}"

# gv_apt VERB ARGS...: runs apt-get VERB ARGS (as root, through sudo when needed), waiting while another
# package tool holds a lock apt-get needs: the install waits through apt-get's own lock time-out
# (the package manager's lock), and a step refused for a lock apt-get does not wait for (the package
# lists' lock of "update") is run again until the wait is over. Any other failure ends the set-up,
# naming its cause in one line.
gv_apt() {
    local verb="$1"
    local out deadline=$((SECONDS + GV_APT_LOCK_WAIT)) told=""
    out="$(mktemp)"
    while :; do
        local left=$((deadline - SECONDS))
        [ "$left" -gt 0 ] || left=1
        # env keeps the settings when sudo would drop them from the environment (LC_ALL: the words
        # read below are apt-get's English ones). What apt-get says is shown as it comes and kept
        # for the cause; while it waits for a lock, only what ends the wait is shown. Its status
        # comes through a file, whatever the caller's shell options.
        { "${GV_SUDO[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout="$left" "$@" 2>&1 &&
            echo 0 >"$out.rc" || echo "$?" >"$out.rc"; } | if [ -z "$told" ]; then tee "$out"; else cat >"$out"; fi
        local lock=""
        [ "$(cat "$out.rc")" = 0 ] ||
            lock="$(grep -m1 -o 'Could not get lock [^ ]*[^ .]' "$out" | sed 's/^Could not get lock //' || true)"
        [ -z "$told" ] || [ -n "$lock" ] || cat "$out"
        if [ "$(cat "$out.rc")" = 0 ]; then
            rm -f "$out" "$out.rc"
            return 0
        fi
        if [ -n "$lock" ]; then
            if [ "$SECONDS" -ge "$deadline" ]; then
                rm -f "$out" "$out.rc"
                gv_setup_fail "apt-get $verb: another package tool held $lock for more than $GV_APT_LOCK_WAIT s; run the script again once it is over"
            fi
            if [ -z "$told" ]; then
                echo "Another package tool is using $lock (an update the system runs on its own, say);" \
                    "waiting for it to finish, at most $GV_APT_LOCK_WAIT s..."
                told=1
            fi
            sleep 5
            continue
        fi
        local cause
        if grep -q -e '^sudo: ' "$out"; then
            cause="sudo did not let apt-get run: $(grep -m1 '^sudo: ' "$out")"
        elif [ "$verb" = update ] && grep -q -i -e 'Failed to fetch' -e 'Temporary failure resolving' \
            -e 'Could not resolve' -e 'Could not connect' -e 'Connection failed' -e 'Unable to connect' "$out"; then
            cause="apt-get update could not read the package lists: is a package registry reachable? ($(grep -m1 -i -e 'Failed to fetch' -e 'resolv' -e 'connect' "$out"))"
        elif [ "$verb" = update ]; then
            cause="apt-get update failed: $(grep -m1 '^E: ' "$out" || tail -n1 "$out")"
        else
            local packages
            packages="$(printf ' %s' "${@:2}" | sed 's/ -[^ ]*//g')"
            cause="apt-get $verb could not install:$packages ($(grep -m1 '^E: ' "$out" || tail -n1 "$out"))"
        fi
        rm -f "$out" "$out.rc"
        gv_setup_fail "$cause"
    done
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
    GV_SUDO=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null ||
            gv_setup_fail "installing packages needs root, and sudo is not installed; run the script as root"
        GV_SUDO=(sudo)
    fi
    gv_apt update
    # shellcheck disable=SC2086
    gv_apt install -y $missing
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
