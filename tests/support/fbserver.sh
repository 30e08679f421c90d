#!/usr/bin/env bash
# fbserver.sh start|stop STATE_DIR: a private Firebird 3 server on 127.0.0.1 for the tests.
# Its own firebird.conf, security database and administrator password live in STATE_DIR;
# the machine's own Firebird service and configuration are left alone. STATE_DIR/server.env
# (owner-only) tells the tests the port and the password.
set -euo pipefail
cmd="${1:?start|stop}"
state="${2:?state folder}"
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird

stop() {
    if [ -f "$state/server.pid" ]; then
        local pid
        pid="$(cat "$state/server.pid")"
        if kill "$pid" 2>/dev/null; then
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$state/server.pid"
    fi
}

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start() {
    stop
    rm -rf "$state"
    mkdir -p "$state/data"
    chmod 700 "$state"
    for f in plugins intl lib firebird.msg; do ln -s "$fbroot/$f" "$state/$f"; done
    local port password
    port="$(free_port)"
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
    cat > "$state/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $state/security3.fdb
IpcName = gvtest_fb_$port
GuardianOption = 0
ServerMode = Super
CONF
    : > "$state/databases.conf"
    cp "$fbroot/plugins.conf" "$state/plugins.conf" 2>/dev/null || true
    # The password goes to isql through its standard input, never its command line.
    # Lock files of its own, as for the tests' embedded engines (the engine's default folder is
    # shared by every process on the machine).
    mkdir -p "$state/lock"
    export FIREBIRD_LOCK="$state/lock"
    FIREBIRD="$state" isql-fb -q <<SQL >/dev/null
create database '$state/security3.fdb';
create user SYSDBA password '$password' using plugin Srp;
commit;
exit;
SQL
    ( umask 077; printf 'GV_TEST_FB_PORT=%s\nGV_TEST_FB_PASSWORD=%s\n' "$port" "$password" > "$state/server.env" )
    # ICU's collation library stays loaded for the server's life. The engine loads it when a
    # database first uses an ICU collation (PL_UNICODE) and unloads it with the engine after about
    # a minute without connections, while ICU's cache, in a library that stays, keeps entries
    # that point into it: the next use of the collation crashes the server (SIGSEGV in
    # libicui18n). Preloaded, the library is never unloaded. It is named as the engine loads it
    # (libicui18n.so.NN): under the file's full name the engine finds no ICU and no collation.
    local icu
    icu="$(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -regex '.*/libicui18n\.so\.[0-9]+' | sort -V | tail -n 1)"
    FIREBIRD="$state" LD_PRELOAD="${icu}${LD_PRELOAD:+ $LD_PRELOAD}" setsid "$server" </dev/null >"$state/server.log" 2>&1 &
    echo $! > "$state/server.pid"
    # Ready once the port answers; however slow a busy machine makes the start, until the server ends.
    while kill -0 "$(cat "$state/server.pid")" 2>/dev/null; do
        if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null; then
            echo "Firebird test server on 127.0.0.1/$port (pid $(cat "$state/server.pid"))"
            return 0
        fi
        sleep 0.1
    done
    echo "Firebird test server did not start:" >&2
    cat "$state/server.log" >&2
    stop
    return 1
}

case "$cmd" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
