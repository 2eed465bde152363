#!/bin/bash
# A private Firebird SuperServer instance for LAN mode and its tests, listening on loopback only.
#   fbserver.sh start <instdir> [port] [--password-file FILE]   (port defaults to 9291)
#   fbserver.sh stop <instdir>
# The SYSDBA password comes from FILE (mode 0600, the caller's) or else from a line of standard
# input, never from the command line (see password.sh).
# The instance keeps its configuration, security database, lock and temp files under <instdir>
# and never touches the system's Firebird service. Clients may attach to, or create, database
# files in <instdir>/data only, and only over an encrypted connection.
# Started as root, the server runs under a system account of this instance's own (lzfb-<12 hex
# digits>, named after the instance directory's physical path; made at the first start, without
# a login shell or a home), which owns <instdir>/data, lock and tmp and nothing else: the backup
# and statistics services on its port take any path, and only the account keeps them from writing
# elsewhere, other instances' sets and the embedded engine's shared lock folder among them. It
# never runs as root, nor as Debian's account "firebird". Started by another user, it runs as that
# user.
#   fbserver.sh retire <instdir>   stops the instance and, started as root, removes its account,
#                                  giving its folders back to the instance directory's owner
# The instance directory must be the caller's and writable by nobody else (see instdir.sh); the
# script writes nothing through a link in it.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_CONF=/etc/firebird/3.0
FB_SERVER=/usr/sbin/firebird
FB_SECURITY_SQL=/usr/share/firebird/3.0/security.sql
ISQL=/usr/bin/isql-fb

die() { echo "fbserver.sh: $*" >&2; exit 1; }

# shellcheck source=instdir.sh
. "$HERE/instdir.sh"
# shellcheck source=password.sh
. "$HERE/password.sh"

# Debian's multiarch path differs on other architectures: look the files up when needed.
locate_files() {
    if [ ! -f "$FB_LIB/firebird.msg" ]; then
        local msg
        msg=$(dpkg -L firebird3.0-common 2>/dev/null | grep '/firebird.msg$' | head -n1 || true)
        [ -n "$msg" ] || die "firebird.msg not found (is firebird3.0-common installed?)"
        FB_LIB=$(dirname "$msg")
    fi
    [ -x "$FB_SERVER" ] || die "$FB_SERVER not found (install firebird3.0-server)"
    [ -x "$ISQL" ] || die "$ISQL not found (install firebird3.0-utils)"
    [ -f "$FB_LIB/intl/libfbintl.so" ] || die "$FB_LIB/intl/libfbintl.so not found (install firebird3.0-server-core)"
    [ -f "$FB_SECURITY_SQL" ] || die "$FB_SECURITY_SQL not found (install firebird3.0-server)"
}

port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The server of an instance: a PID the system has since given to another program is not it. (A
# server started before an upgrade of Firebird runs a program since deleted: still the server.)
serving() {
    running "$1" || return 1
    local exe
    exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
    [ "${exe% (deleted)}" = "$(readlink -f "$FB_SERVER")" ]
}

ACCOUNT=
ACCOUNT_TAG=
AS_ACCOUNT=()
# The embedded engine's shared lock folder (Firebird's default): every process that opens a
# database in its own engine, root's included, keeps its lock tables there.
SHARED_LOCK=/tmp/firebird

# The name of the account that serves the instance in $INST, and the mark it carries (in its
# comment field) that it was made for this instance: a copy of an instance, or a second one, lies
# elsewhere and gets an account of its own.
name_account() {
    local sum
    sum=$(printf '%s' "$INST" | sha256sum | cut -d' ' -f1)
    ACCOUNT="lzfb-${sum:0:12}"
    ACCOUNT_TAG="lzerp firebird server $sum"
}

account_is_ours() {
    [ "$(getent passwd "$ACCOUNT" | cut -d: -f5)" = "$ACCOUNT_TAG" ]
}

# useradd and userdel give up when another one holds the password files; this lock waits instead
# (several instances may start at once).
accounts_locked() {
    flock -w 120 /etc/.pwd.lock "$@"
}

# As root: the instance's own account, made where missing; everything the engine runs below drops
# to it first (groups and capabilities too), or the script stops.
choose_account() {
    [ "$(id -u)" = 0 ] || return 0
    command -v setpriv > /dev/null || die "setpriv not found (util-linux); the server is never run as root"
    command -v useradd > /dev/null || die "useradd not found (passwd); the server is never run as root"
    name_account
    if ! getent passwd "$ACCOUNT" > /dev/null; then
        accounts_locked sh -c 'getent passwd "$1" > /dev/null ||
            useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --comment "$2" "$1"' \
            sh "$ACCOUNT" "$ACCOUNT_TAG" || die "cannot make the system account '$ACCOUNT'"
    fi
    account_is_ours ||
        die "the account '$ACCOUNT' exists but was not made for the instance in $INST; an account serves one instance only"
    [ "$(id -u "$ACCOUNT")" != 0 ] || die "the account '$ACCOUNT' is root"
    AS_ACCOUNT=(setpriv --reuid="$ACCOUNT" --regid="$ACCOUNT" --init-groups --inh-caps=-all --bounding-set=-all --no-new-privs --)
    if [ -d "$SHARED_LOCK" ] && "${AS_ACCOUNT[@]}" test -w "$SHARED_LOCK"; then
        die "the account '$ACCOUNT' may write $SHARED_LOCK, the embedded engine's shared lock folder (is it in the group that owns it?)"
    fi
}

# Gives the account what the engine writes: the data, lock and temp folders (the security
# database with them). The instance directory and its configuration stay the caller's; the
# account may only pass through the instance directory.
hand_over() {
    [ ${#AS_ACCOUNT[@]} -gt 0 ] || return 0
    chmod -R go+rX,go-w "$ROOT"
    chgrp "$ACCOUNT" "$INST"
    chmod g+x,g-w "$INST"
    chown -h "$ACCOUNT:$ACCOUNT" "$INST/data"
    chmod 0770 "$INST/data"
    [ ! -e "$INST/data/security3.fdb" ] || chown -h "$ACCOUNT:$ACCOUNT" "$INST/data/security3.fdb"
    chown -R -h "$ACCOUNT:$ACCOUNT" "$INST/lock" "$INST/tmp"
    chmod 0770 "$INST/lock" "$INST/tmp"
    "${AS_ACCOUNT[@]}" test -x "$INST/data" -a -w "$INST/data" -a -r "$ROOT/firebird.conf" ||
        die "the account '$ACCOUNT' cannot reach $INST/data: every folder above it must let it pass (search permission)"
    if "${AS_ACCOUNT[@]}" test -w "$INST"; then
        die "the account '$ACCOUNT' may write $INST: the instance directory must be writable by its owner only"
    fi
}

# Runs isql-fb on the instance's own configuration (embedded engine, private lock files), as the
# server's account: the security database and the lock files are the server's own.
inst_isql() {
    FIREBIRD="$ROOT" FIREBIRD_LOCK="$INST/lock" FIREBIRD_TMP="$INST/tmp" "${AS_ACCOUNT[@]}" "$ISQL" -q "$@"
}

# What start writes in the instance directory, checked before it writes anything: the folders
# real ones (the configuration's the caller's; data, lock and tmp the caller's or, started as root,
# the instance's account's), the files plain ones or missing. The firebird.msg link is replaced,
# never followed.
check_tree() {
    local me acct='' d owner
    me=$(id -u)
    if [ -n "$ACCOUNT" ] && account_is_ours; then acct=$(id -u "$ACCOUNT"); fi
    for d in root root/intl data lock tmp; do
        [ ! -L "$INST/$d" ] || die "$INST/$d is a symbolic link: nothing is written through it"
        [ -e "$INST/$d" ] || continue
        [ -d "$INST/$d" ] || die "$INST/$d is not a folder"
        owner=$(stat -c %u "$INST/$d")
        [ "$owner" = "$me" ] || { [ -n "$acct" ] && [ "$owner" = "$acct" ] && [[ "$d" != root* ]]; } ||
            die "$INST/$d belongs to another user"
    done
    plain_or_absent "$ROOT/firebird.conf" "$ROOT/databases.conf" "$ROOT/plugins.conf" \
        "$ROOT/intl/libfbintl.so" "$ROOT/intl/fbintl.conf" "$INST/data/security3.fdb" \
        "$INST/firebird.pid" "$INST/firebird.log" "$INST/setup.log"
}

start() {
    [ $# -ge 1 ] || die "usage: fbserver.sh start <instdir> [port] [--password-file FILE]"
    local dir=$1
    shift
    start_options 1 "$@"
    PORT=${PORTS[0]:-9291}
    read_password
    open_instance "$dir" make
    locate_files
    ROOT="$INST/root"
    [ "$(id -u)" != 0 ] || name_account
    check_tree
    choose_account

    if [ -f "$INST/firebird.pid" ] && serving "$(cat "$INST/firebird.pid")"; then
        die "an instance is already running in $INST (pid $(cat "$INST/firebird.pid"))"
    fi
    if port_open "$PORT"; then
        die "port $PORT is already in use"
    fi

    mkdir -p "$ROOT/intl" "$INST/data" "$INST/lock" "$INST/tmp"
    local sec="$INST/data/security3.fdb"
    # The server compares a database's resolved path with this list literally: the list names the
    # data directory by its physical path, or no file in it could be opened through a link.
    local data
    data=$(cd "$INST/data" && pwd -P)
    [[ "$data" != *";"* ]] || die "the data directory's path must not contain ';': $data"

    cat > "$ROOT/firebird.conf" <<CONF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $sec
AuthServer = Srp
UserManager = Srp
WireCrypt = Required
DatabaseAccess = Restrict $data
TempDirectories = $INST/tmp
CONF
    cat > "$ROOT/databases.conf" <<CONF
security.db = $sec
{
    RemoteAccess = false
}
CONF
    cp "$FB_CONF/plugins.conf" "$ROOT/plugins.conf" 2>/dev/null || cp -L "$FB_LIB/plugins.conf" "$ROOT/plugins.conf"
    ln -sfnT "$FB_LIB/firebird.msg" "$ROOT/firebird.msg"
    # The engine finds its character sets next to the configuration: real copies, not links.
    cp -L "$FB_LIB/intl/libfbintl.so" "$ROOT/intl/libfbintl.so"
    cp -L "$FB_LIB/intl/fbintl.conf" "$ROOT/intl/fbintl.conf"
    hand_over

    if [ ! -f "$sec" ]; then
        echo "create database '$sec';" | inst_isql > "$INST/setup.log" 2>&1 ||
            die "creating the security database failed: $(cat "$INST/setup.log")"
        inst_isql -user SYSDBA -i "$FB_SECURITY_SQL" "$sec" >> "$INST/setup.log" 2>&1 ||
            die "loading security.sql failed: $(cat "$INST/setup.log")"
    fi
    # On isql's standard input: a builtin's output, in no command line. The statement is read as
    # UTF-8, as the workstations and the service send the password (isql's default would store the
    # bytes of any character beyond ASCII as other characters: no login would match them); a quote
    # in it is doubled in the literal.
    local quoted=${PASSWORD//\'/\'\'}
    echo "create or alter user SYSDBA password '$quoted' using plugin Srp; commit;" |
        inst_isql -ch UTF8 -user SYSDBA "$sec" >> "$INST/setup.log" 2>&1 ||
        die "setting the SYSDBA password failed: $(cat "$INST/setup.log")"

    FIREBIRD="$ROOT" FIREBIRD_LOCK="$INST/lock" FIREBIRD_TMP="$INST/tmp" \
        nohup "${AS_ACCOUNT[@]}" "$FB_SERVER" > "$INST/firebird.log" 2>&1 < /dev/null &
    local pid=$!
    echo "$pid" > "$INST/firebird.pid"

    # A hang guard, not a speed check: a busy machine may take long to start the server.
    local i
    for i in $(seq 1 600); do
        if port_open "$PORT"; then
            echo "firebird listening on 127.0.0.1:$PORT (pid $pid)"
            return 0
        fi
        if ! running "$pid"; then
            rm -f "$INST/firebird.pid"
            die "the server exited at start: $(cat "$INST/firebird.log" 2>/dev/null)"
        fi
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    rm -f "$INST/firebird.pid"
    die "the server did not listen on port $PORT within 60 s"
}

stop() {
    [ $# -ge 1 ] || die "usage: fbserver.sh stop <instdir>"
    [ -e "$1" ] || [ -L "$1" ] || { echo "no instance running in $1"; return 0; }
    open_instance "$1"
    local inst=$INST
    [ -f "$inst/firebird.pid" ] || { echo "no instance running in $1"; return 0; }
    plain_or_absent "$inst/firebird.pid"
    local pid
    pid=$(cat "$inst/firebird.pid")
    if serving "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        local i
        for i in $(seq 1 100); do
            running "$pid" || break
            sleep 0.1
        done
        if running "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
            sleep 0.2
        fi
    fi
    rm -f "$inst/firebird.pid"
    echo "firebird stopped (pid $pid)"
}

# Stops the instance and removes the account made for it: what it owned goes back to the owner of
# the instance directory (the caller: stop refuses any other's) first, so no later account that
# gets the same number finds it its own.
retire() {
    [ $# -ge 1 ] || die "usage: fbserver.sh retire <instdir>"
    [ -d "$1" ] || die "no instance directory $1"
    stop "$1"
    [ "$(id -u)" = 0 ] || return 0
    open_instance "$1"
    name_account
    getent passwd "$ACCOUNT" > /dev/null || return 0
    account_is_ours || die "the account '$ACCOUNT' was not made for the instance in $INST; it stays"
    # A stopped server lingers until it is reaped (its parent is init): a hang guard, no more.
    local i
    for i in $(seq 1 300); do
        pgrep -u "$ACCOUNT" > /dev/null || break
        sleep 0.1
    done
    ! pgrep -u "$ACCOUNT" > /dev/null || die "processes still run as '$ACCOUNT'; it stays"
    local owner group d
    owner=$(id -u)
    group=$(id -g)
    for d in data lock tmp; do
        [ ! -L "$INST/$d" ] || die "$INST/$d is a symbolic link; the account stays"
    done
    chgrp "$group" "$INST"
    for d in data lock tmp; do
        [ ! -e "$INST/$d" ] || chown -R -h "$owner:$group" "$INST/$d"
    done
    accounts_locked userdel "$ACCOUNT" || die "cannot remove the account '$ACCOUNT'"
    echo "account $ACCOUNT removed"
}

case "${1:-}" in
start) shift; start "$@" ;;
stop) shift; stop "$@" ;;
retire) shift; retire "$@" ;;
*) die "usage: fbserver.sh start <instdir> [port] [--password-file FILE] | stop <instdir> | retire <instdir>" ;;
esac
