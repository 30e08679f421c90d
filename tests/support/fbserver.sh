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

# A port for the configuration, below the range the system hands out by itself (a port bound as
# "any free one" comes from that range): only a program naming this very port can hold it.
candidate_port() {
    local low=32768
    read -r low _ < /proc/sys/net/ipv4/ip_local_port_range || true
    if [ "$low" -gt 11000 ]; then
        echo $((10000 + (RANDOM * 32768 + RANDOM) % (low - 10000)))
    else
        echo $((61000 + (RANDOM * 32768 + RANDOM) % 4500))
    fi
}

# listener PORT PID: who listens on PORT as the system says: "ours" when the process PID holds
# the listening socket, "taken" when another program's socket listens there, "none" otherwise.
listener() {
    python3 - "$1" "$2" <<'PY'
import os, sys
port, pid = int(sys.argv[1]), sys.argv[2]
listening = set()
for table in ('/proc/net/tcp', '/proc/net/tcp6'):
    try:
        rows = open(table).read().splitlines()[1:]
    except OSError:
        continue
    for row in rows:
        f = row.split()
        if f[3] == '0A' and int(f[1].rsplit(':', 1)[1], 16) == port:
            listening.add('socket:[%s]' % f[9])
own = set()
try:
    for fd in os.listdir('/proc/%s/fd' % pid):
        try:
            own.add(os.readlink('/proc/%s/fd/%s' % (pid, fd)))
        except OSError:
            pass
except OSError:
    pass
print('ours' if listening & own else 'taken' if listening else 'none')
PY
}

write_conf() {
    cat > "$state/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $state/security3.fdb
IpcName = gvtest_fb_$1
GuardianOption = 0
ServerMode = Super
ExternalFileAccess = Restrict $state/external
CONF
}

# launch PORT: the server started on PORT (named by firebird.conf); 0 once it listens there, 2
# when the port is another program's (the server is stopped again), 1 when it failed otherwise.
launch() {
    local port="$1" pid
    # ICU's collation library stays loaded for the server's life. The engine loads it when a
    # database first uses an ICU collation (PL_UNICODE) and unloads it with the engine after about
    # a minute without connections, while ICU's cache, in a library that stays, keeps entries
    # that point into it: the next use of the collation crashes the server (SIGSEGV in
    # libicui18n). Preloaded, the library is never unloaded. It is named as the engine loads it
    # (libicui18n.so.NN): under the file's full name the engine finds no ICU and no collation.
    local icu
    icu="$(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -regex '.*/libicui18n\.so\.[0-9]+' | sort -V | tail -n 1)"
    FIREBIRD="$state" LD_PRELOAD="${icu}${LD_PRELOAD:+ $LD_PRELOAD}" setsid "$server" </dev/null >"$state/server.log" 2>&1 &
    pid=$!
    echo "$pid" > "$state/server.pid"
    # Ready once the system shows the server's own socket listening on the port, however slow a
    # busy machine makes the start (another program answering there is never taken for it); a
    # port another program listens on is one the server cannot bind. Given up after two minutes.
    local limit=$((SECONDS + 120))
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$limit" ]; do
        case "$(listener "$port" "$pid")" in
        ours) return 0 ;;
        taken) stop; return 2 ;;
        esac
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "Firebird test server not listening after two minutes" >> "$state/server.log"
        stop
        return 1
    fi
    rm -f "$state/server.pid"
    # The server gives up a port it cannot bind with this in its output.
    grep -q "Address already in use" "$state/server.log" && return 2
    return 1
}

start() {
    stop
    rm -rf "$state"
    # External tables only here: a test's statement may read what the test writes there.
    mkdir -p "$state/data" "$state/external"
    chmod 700 "$state"
    for f in plugins intl lib firebird.msg; do ln -s "$fbroot/$f" "$state/$f"; done
    local port password
    port="$(candidate_port)"
    write_conf "$port"
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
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
    local attempt rc
    for attempt in $(seq 20); do
        if [ "$attempt" -gt 1 ]; then
            port="$(candidate_port)"
            write_conf "$port"
        fi
        rc=0
        launch "$port" || rc=$?
        if [ "$rc" -eq 0 ]; then
            ( umask 077; printf 'GV_TEST_FB_PORT=%s\nGV_TEST_FB_PASSWORD=%s\n' "$port" "$password" > "$state/server.env" )
            echo "Firebird test server on 127.0.0.1/$port (pid $(cat "$state/server.pid"))"
            return 0
        fi
        [ "$rc" -eq 2 ] || break
        echo "port $port is another program's; trying another" >&2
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
