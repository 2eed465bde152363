#!/bin/bash
# The LAN server of one instance directory: the private Firebird server (fbserver.sh) and the
# account-set service lzerp-service, both on loopback, serving the sets in <instdir>/data.
#   lanserver.sh start <instdir> [fbport] [serviceport] [--password-file FILE]   (ports default to 9291/9290)
#   lanserver.sh stop <instdir>
# The password comes from FILE (mode 0600, the caller's) or else from a line of standard input,
# never from the command line (see password.sh). It must have at least 12 characters: the service
# refuses a shorter one.
# The service's program is build/app/lzerp-service unless LZERP_SERVICE names another. Both
# processes are stopped by the PIDs recorded in <instdir> (firebird.pid, lzerp-service.pid).
# Started as root, the Firebird server runs under the instance's own account (see fbserver.sh);
# the service and its settings stay the caller's, out of that account's reach. "fbserver.sh retire"
# removes that account once the instance is stopped for good. The instance directory must be the
# caller's and writable by nobody else (see instdir.sh); nothing is written through a link in it.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
SERVICE=${LZERP_SERVICE:-$HERE/../build/app/lzerp-service}

die() { echo "lanserver.sh: $*" >&2; exit 1; }

# shellcheck source=instdir.sh
. "$HERE/instdir.sh"
# shellcheck source=password.sh
. "$HERE/password.sh"

# The service of the instance in $1: one started on its settings, not a program that has since got
# the recorded PID.
serving() {
    running "$2" && [ "$(tr '\0' '\n' < "/proc/$2/cmdline" 2>/dev/null | tail -n 2)" = "--config
$1/lzerp-service.ini" ]
}

port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

stop_service() {
    local inst=$1
    [ -f "$inst/lzerp-service.pid" ] || return 0
    plain_or_absent "$inst/lzerp-service.pid"
    local pid
    pid=$(cat "$inst/lzerp-service.pid")
    if serving "$inst" "$pid"; then
        # SIGTERM lets a backup in progress leave the database's backup mode first.
        kill -TERM "$pid" 2>/dev/null || true
        local i
        for i in $(seq 1 150); do
            running "$pid" || break
            sleep 0.1
        done
        if running "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -f "$inst/lzerp-service.pid"
    echo "lzerp-service stopped (pid $pid)"
}

start() {
    [ $# -ge 1 ] || die "usage: lanserver.sh start <instdir> [fbport] [serviceport] [--password-file FILE]"
    local dir=$1 inst fbport svcport
    shift
    start_options 2 "$@"
    fbport=${PORTS[0]:-9291}
    svcport=${PORTS[1]:-9290}
    read_password
    open_instance "$dir" make
    inst=$INST
    [ -x "$SERVICE" ] || die "$SERVICE not found (build the target lzerp-service)"
    local ini="$inst/lzerp-service.ini"
    plain_or_absent "$ini" "$inst/lzerp-service.pid" "$inst/lzerp-service.out"
    if [ -f "$inst/lzerp-service.pid" ] && serving "$inst" "$(cat "$inst/lzerp-service.pid")"; then
        die "a service is already running in $inst (pid $(cat "$inst/lzerp-service.pid"))"
    fi

    if port_open "$svcport"; then
        die "port $svcport is already in use"
    fi

    printf '%s\n' "$PASSWORD" | "$HERE/fbserver.sh" start "$inst" "$fbport"

    # The configuration holds the server password: readable by its owner only from the start (a
    # fresh file of mktemp's, mode 0600, put in place of the old one). base64 reads it on its
    # standard input from a builtin.
    local fresh
    fresh=$(mktemp "$ini.XXXXXX") || die "cannot write $ini"
    cat > "$fresh" <<CONF
[Service]
DataDir=$inst/data/
BackupDir=$inst/data/Backup/
Port=$svcport
Bind=127.0.0.1
FirebirdHost=127.0.0.1
FirebirdPort=$fbport
User=SYSDBA
Password=$(printf '%s' "$PASSWORD" | base64 -w0)
CONF
    mv -fT -- "$fresh" "$ini"

    # The service keeps its own log, rotated, in $inst/lzerp-service.log; its output (the port it
    # listens on, warnings, a reason not to start) goes to $inst/lzerp-service.out. The previous
    # run's output goes first: its "listening on" line must not pass for this run's.
    rm -f "$inst/lzerp-service.out"
    nohup "$SERVICE" --config "$ini" > "$inst/lzerp-service.out" 2>&1 < /dev/null &
    local pid=$!
    echo "$pid" > "$inst/lzerp-service.pid"
    local i
    for i in $(seq 1 100); do
        # Listening is told once the port accepts, not merely once the line is there.
        if grep -q "listening on" "$inst/lzerp-service.out" 2>/dev/null && port_open "$svcport"; then
            echo "lzerp-service listening on 127.0.0.1:$svcport (pid $pid)"
            return 0
        fi
        if ! running "$pid"; then
            rm -f "$inst/lzerp-service.pid"
            "$HERE/fbserver.sh" stop "$inst" > /dev/null || true
            die "the service exited at start: $(cat "$inst/lzerp-service.out" 2>/dev/null)"
        fi
        sleep 0.1
    done
    stop_service "$inst" > /dev/null
    "$HERE/fbserver.sh" stop "$inst" > /dev/null || true
    die "the service did not start within 10 s"
}

stop() {
    [ $# -ge 1 ] || die "usage: lanserver.sh stop <instdir>"
    if [ -e "$1" ] || [ -L "$1" ]; then
        open_instance "$1"
        stop_service "$INST"
    fi
    "$HERE/fbserver.sh" stop "$1"
}

case "${1:-}" in
start) shift; start "$@" ;;
stop) shift; stop "$@" ;;
*) die "usage: lanserver.sh start <instdir> [fbport] [serviceport] [--password-file FILE] | stop <instdir>" ;;
esac
