#!/usr/bin/env bash
# The set-up step of start.sh and test.sh on simulated machines: stand-ins for the package tools
# (dpkg-query answering as the real one does, with its exit status; apt-get and sudo recording what
# they are asked), for cmake and ctest (recording the build and the test run) and for the built
# programs. The PATH holds only those and the few real tools the scripts use, so that a real sudo
# or apt-get of this machine is never reached.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
. "$ROOT/tools.sh"
read -r -a ALL <<<"$(echo $GV_PACKAGES)"

passed=0
failed=0

# The real tools the scripts need, and nothing else of the machine.
SYS="$WORK/sys"
mkdir -p "$SYS"
for t in bash env awk grep cat dirname mkdir rm nproc sed tr printf sleep head touch chmod mktemp; do
    real="$(command -v "$t")" && ln -s "$real" "$SYS/$t"
done

stub() { # stub NAME BODY
    printf '#!%s\n%s\n' "$SYS/bash" "$2" >"$STUBS/$1"
    chmod +x "$STUBS/$1"
}

# A machine: INSTALLED lists what dpkg knows as installed, REMOVED what it knows as removed
# (status "deinstall ok config-files"); dpkg has never heard of the others.
make_machine() {
    local uid="$1" with_sudo="$2" apt_fails="$3"
    M="$WORK/machine.$RANDOM$RANDOM"
    STUBS="$M/bin"
    mkdir -p "$STUBS" "$M/build"
    : >"$M/log"
    : >"$M/installed"
    : >"$M/removed"
    # Builtins only: a process per package costs seconds on a busy machine.
    stub dpkg-query "
echo \"dpkg-query \$*\" >>$M/log
shift 2   # -W -f=...
declare -A known
while read -r p; do known[\$p]='deinstall ok config-files'; done <$M/removed
while read -r p; do known[\$p]='install ok installed'; done <$M/installed
rc=0
for p in \"\$@\"; do
    if [ -n \"\${known[\$p]:-}\" ]; then echo \"\$p \${known[\$p]}\"
    else echo \"dpkg-query: no packages found matching \$p\" >&2; rc=1; fi
done
exit \$rc"
    stub apt-get "
echo \"apt-get \$*\" >>$M/log
[ \"\$1\" = \"$apt_fails\" ] && { echo 'E: Unable to fetch some archives' >&2; exit 100; }
if [ \"\$1\" = install ]; then
    for p in \"\$@\"; do case \"\$p\" in -*|install) ;; *) echo \"\$p\" >>$M/installed ;; esac; done
fi
exit 0"
    stub id "[ \"\$1\" = -u ] && echo $uid"
    if [ "$with_sudo" = yes ]; then
        stub sudo "echo \"sudo \$*\" >>$M/log; exec \"\$@\""
    fi
    # cmake configures (a cache) and builds (the programs of the run tree).
    stub cmake "
echo \"cmake \$*\" >>$M/log
if [ \"\$1\" = --build ]; then
    mkdir -p \"\$2/run\"
    for p in run ledger; do
        printf '#!$SYS/bash\necho \"%s \$*\" >>$M/log\n' \"\$p\" >\"\$2/run/\$p\"; chmod +x \"\$2/run/\$p\"
    done
else
    while [ \$# -gt 0 ]; do [ \"\$1\" = -B ] && touch \"\$2/CMakeCache.txt\"; shift; done
fi"
    stub ctest "echo \"ctest \$*\" >>$M/log; echo '100% tests passed, 0 tests failed out of 1'"
    stub eatmydata 'exec "$@"'
}

# Runs SCRIPT of the sources on the machine; OUT holds what it printed, RC its status.
run_script() {
    OUT="$(cd "$WORK" && env -i HOME="$M" PATH="$STUBS:$SYS" GV_BUILD_DIR="$M/build" \
           QT_QPA_PLATFORM=offscreen "$SYS/bash" "$ROOT/$1" 2>&1 </dev/null)"
    RC=$?
}

check() { # check CASE CONDITION-DESCRIPTION COMMAND...
    local name="$1" what="$2"
    shift 2
    if "$@"; then
        return 0
    fi
    echo "FAIL $name: $what"
    echo "  status $RC, printed:"
    sed 's/^/    /' <<<"$OUT"
    echo "  log:"
    sed 's/^/    /' "$M/log"
    CASE_FAILED=1
    return 0
}

asked_for() { # the packages of the one apt-get install call, sorted
    grep '^apt-get install' "$M/log" | tr ' ' '\n' | grep -v -e '^-' -e '^apt-get$' -e '^install$' | sort
}
sorted() { printf '%s\n' "$@" | sort; }
logged() { grep -q -- "$1" "$M/log"; }
not_logged() { ! grep -q -- "$1" "$M/log"; }
is() { [ "$1" = "$2" ]; }
one_line_naming() { [ "$(grep -c '^set-up failed: ' <<<"$OUT")" -eq 1 ] && grep -q "^set-up failed: .*$1" <<<"$OUT"; }

# Cases: name | script | uid | sudo | apt-get step that fails | installed | removed | expected
#   expected: "build" (asks for the rest, then builds), "build again" (then starts twice more on the
#   built tree: with nothing missing, and with eatmydata missing) or "fail:<words of the one-line cause>"
cases=(
    "some missing, test.sh|test.sh|0|no|-|${ALL[*]:3}|${ALL[0]}|build again"
    "some missing, start.sh|start.sh|0|no|-|${ALL[*]:3}|${ALL[0]}|build again"
    "three added last round missing|test.sh|0|no|-|$(printf '%s ' "${ALL[@]}" | sed 's/ ccache ninja-build eatmydata / /')||build"
    "fresh machine|test.sh|0|no|-|||build"
    "fresh machine, start.sh|start.sh|0|no|-|||build"
    "everything installed|test.sh|0|no|-|${ALL[*]}||build"
    "everything installed, start.sh|start.sh|0|no|-|${ALL[*]}||build again"
    "not root, sudo|test.sh|1000|yes|-|${ALL[*]:1}||build again"
    "not root, no sudo|test.sh|1000|no|-|${ALL[*]:1}||fail:needs root"
    "no package registry|test.sh|0|no|update|${ALL[*]:1}||fail:apt-get update"
    "package cannot be installed|start.sh|0|no|install|${ALL[*]:1}||fail:apt-get install could not install: ${ALL[0]}"
)

for c in "${cases[@]}"; do
    IFS='|' read -r name script uid sudo aptfail installed removed expected <<<"$c"
    CASE_FAILED=0
    make_machine "$uid" "$sudo" "$aptfail"
    for p in $installed; do echo "$p" >>"$M/installed"; done
    for p in $removed; do echo "$p" >>"$M/removed"; done
    declare -A have=()
    for p in $installed; do have[$p]=1; done
    missing=()
    for p in "${ALL[@]}"; do [ -n "${have[$p]:-}" ] || missing+=("$p"); done
    unset have
    run_script "$script"

    check "$name" "one package query" is "$(grep -c '^dpkg-query' "$M/log")" 1
    if [ "${expected%%:*}" = fail ]; then
        check "$name" "non-zero status" [ "$RC" -ne 0 ]
        check "$name" "one line naming the failed step (${expected#fail:})" one_line_naming "${expected#fail:}"
        check "$name" "nothing built after a failed set-up" not_logged '^cmake'
    else
        check "$name" "status 0" is "$RC" 0
        if [ "${#missing[@]}" -eq 0 ]; then
            check "$name" "nothing installed" not_logged '^apt-get'
        else
            check "$name" "the package lists read first" logged '^apt-get update'
            check "$name" "exactly the missing packages asked for" is "$(asked_for)" "$(sorted "${missing[@]}")"
        fi
        [ "$sudo" = yes ] && check "$name" "installed through sudo" logged '^sudo env DEBIAN_FRONTEND=noninteractive apt-get install'
        check "$name" "then built" logged '^cmake --build'
        if [ "$script" = test.sh ]; then
            check "$name" "then tested" logged '^ctest'
        else
            check "$name" "only the application built" logged '^cmake --build .* --target gv_app'
            check "$name" "the demo database made" logged '^ledger --demo-database'
            check "$name" "the application started" logged '^run'
        fi
    fi
    if [ "$expected" = "build again" ]; then
        # Starts on the built tree: with nothing missing nothing is installed; once the package
        # tools report a package missing (eatmydata, say), it is asked for before the build.
        : >"$M/log"
        run_script "$script"
        check "$name" "second start: one package query" is "$(grep -c '^dpkg-query' "$M/log")" 1
        check "$name" "second start: nothing installed" not_logged '^apt-get'
        check "$name" "second start: built" logged '^cmake --build'
        sed -i '/^eatmydata$/d' "$M/installed"
        : >"$M/log"
        run_script "$script"
        check "$name" "eatmydata missing on a built tree: one package query" is "$(grep -c '^dpkg-query' "$M/log")" 1
        check "$name" "eatmydata missing on a built tree: asked for" is "$(asked_for)" eatmydata
        check "$name" "eatmydata missing on a built tree: built" logged '^cmake --build'
    fi
    if [ "$CASE_FAILED" -eq 0 ]; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
