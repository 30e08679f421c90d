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
for t in bash env awk grep cat dirname mkdir rm nproc sed tr printf sleep head tail tee touch chmod mktemp; do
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
    # How many calls of its verb a held lock refuses.
    local held_for=0
    [[ "$apt_fails" == *-locked:* ]] && held_for="${apt_fails##*:}"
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
    # apt_fails: the verb that fails and how: "update" (no registry), "update-disk" (another cause),
    # "install", or "<verb>-locked:N" (another package tool holds its lock for its first N calls).
    stub apt-get "
echo \"apt-get \$*\" >>$M/log
verb=''
skip=''
for a in \"\$@\"; do
    if [ -n \"\$skip\" ]; then skip=''; continue; fi
    case \"\$a\" in -o) skip=1 ;; -*) ;; *) [ -n \"\$verb\" ] || verb=\"\$a\" ;; esac
done
echo x >>$M/calls.\$verb
# grep counts the calls: wc is not among the tools.
case \"$apt_fails\" in
    \"\$verb\") [ \"\$verb\" = update ] &&
                  { echo \"E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'\" >&2; exit 100; }
                echo 'E: Unable to fetch some archives' >&2; exit 100 ;;
    \"\$verb-disk\") echo \"E: You don't have enough free space in /var/cache/apt/archives/.\" >&2; exit 100 ;;
    \"\$verb-locked:\"*)
        if [ \"\$(grep -c x $M/calls.\$verb)\" -le $held_for ]; then
            if [ \"\$verb\" = install ]; then
                echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)' >&2
                echo 'E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?' >&2
            else
                echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)' >&2
                echo 'E: Unable to lock directory /var/lib/apt/lists/' >&2
            fi
            exit 100
        fi ;;
esac
if [ \"\$verb\" = install ]; then
    for p in \"\$@\"; do case \"\$p\" in -*|install|DPkg::*) ;; *) echo \"\$p\" >>$M/installed ;; esac; done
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
    OUT="$(cd "$WORK" && env -i HOME="$M" PATH="$STUBS:$SYS" GV_BUILD_DIR="$M/build" GV_APT_LOCK_WAIT="$LOCK_WAIT" \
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

asked_for() { # the packages of the last apt-get install call, sorted
    grep '^apt-get .*install ' "$M/log" | tail -n1 | sed 's/.* install //' | tr ' ' '\n' | grep -v -e '^-' -e '^$' | sort
}
sorted() { printf '%s\n' "$@" | sort; }
logged() { grep -q -- "$1" "$M/log"; }
not_logged() { ! grep -q -- "$1" "$M/log"; }
is() { [ "$1" = "$2" ]; }
one_line_naming() { [ "$(grep -c '^set-up failed: ' <<<"$OUT")" -eq 1 ] && grep -q "^set-up failed: .*$1" <<<"$OUT"; }
said_once() { [ "$(grep -c -- "$1" <<<"$OUT")" -eq 1 ]; }
not_said() { ! grep -q -- "$1" <<<"$OUT"; }
calls() { grep -c x "$M/calls.$1" 2>/dev/null || echo 0; }

# Cases: name | script | uid | sudo | apt-get step that fails | installed | removed | expected
#   expected: "build" (asks for the rest, then builds), "build again" (then starts twice more on the
#   built tree: with nothing missing, and with eatmydata missing) or "fail:<words of the one-line cause>"
# A lock of another package tool held for good ends the wait after LOCK_WAIT seconds.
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
    "no package registry|test.sh|0|no|update|${ALL[*]:1}||fail:apt-get update could not read the package lists: is a package registry reachable"
    "package lists refused for another cause|test.sh|0|no|update-disk|${ALL[*]:1}||fail:apt-get update failed: E: You don't have enough free space"
    "package cannot be installed|start.sh|0|no|install|${ALL[*]:1}||fail:apt-get install could not install: ${ALL[0]} (E: Unable"
    "another package tool updating its lists|test.sh|0|no|update-locked:2|${ALL[*]:2}||build"
    "another package tool installing|start.sh|0|no|install-locked:1|${ALL[*]:2}||build"
    "another package tool holding its lock for good|test.sh|0|no|update-locked:1000|${ALL[*]:2}||fail:apt-get update: another package tool held /var/lib/apt/lists/lock for more than 3 s"
)

for c in "${cases[@]}"; do
    IFS='|' read -r name script uid sudo aptfail installed removed expected <<<"$c"
    CASE_FAILED=0
    LOCK_WAIT=1200
    [ "$aptfail" = update-locked:1000 ] && LOCK_WAIT=3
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
        [ "${aptfail%-*}" = update ] && check "$name" "the registry blamed only when it is the cause" \
            [ "$(grep -c 'registry' <<<"$OUT")" -eq "$([ "$aptfail" = update ] && echo 1 || echo 0)" ]
    else
        check "$name" "status 0" is "$RC" 0
        if [ "${#missing[@]}" -eq 0 ]; then
            check "$name" "nothing installed" not_logged '^apt-get'
        else
            check "$name" "the package lists read first" logged '^apt-get .*update$'
            check "$name" "exactly the missing packages asked for" is "$(asked_for)" "$(sorted "${missing[@]}")"
        fi
        [ "$sudo" = yes ] && check "$name" "installed through sudo" logged '^sudo env .*DEBIAN_FRONTEND=noninteractive apt-get .*install '
        if [[ "$aptfail" == *-locked:* ]]; then
            verb="${aptfail%%-*}"
            check "$name" "waited for the other package tool, saying so once" said_once 'waiting for it to finish'
            check "$name" "$verb asked again until the lock was let go" is "$(calls "$verb")" "$((${aptfail##*:} + 1))"
            check "$name" "apt-get's own lock time-out asked for" logged '^apt-get -q -o DPkg::Lock::Timeout=[0-9]* '
        fi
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
