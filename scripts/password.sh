# The server password of fbserver.sh and lanserver.sh, sourced by both (each defines die). Every
# local user can read the command line of every process (/proc/*/cmdline, the process list), and a
# forked shell shows its script's arguments too: so the password never stands in one. The scripts
# read it from standard input, one line, or from a file of the caller's that nobody else may read
# (--password-file FILE), refuse it as an argument, and hand it on only through standard input.

PASSWORD_WAYS="give it on standard input (one line) or in a file of mode 0600 with --password-file FILE"

# A TCP port number.
is_port() {
    [[ "$1" =~ ^[0-9]{1,5}$ ]] && (( 10#$1 >= 1 && 10#$1 <= 65535 ))
}

# Splits start's arguments after the instance directory into PORTS (at most $1 of them) and
# PASSWORD_FILE. Any other argument may be the password: refused, and not repeated in the message.
start_options() {
    local most=$1
    shift
    PORTS=()
    PASSWORD_FILE=
    while [ $# -gt 0 ]; do
        if [ "$1" = --password-file ]; then
            [ $# -ge 2 ] && [ -n "$2" ] || die "--password-file needs the name of a file"
            [ -z "$PASSWORD_FILE" ] || die "--password-file is given twice"
            PASSWORD_FILE=$2
            shift 2
        else
            is_port "$1" && [ ${#PORTS[@]} -lt "$most" ] ||
                die "an argument other than the ports may be the password, which is not taken on the command line (every local user can read it in the process list): $PASSWORD_WAYS"
            PORTS+=("$1")
            shift
        fi
    done
}

# Sets PASSWORD from PASSWORD_FILE, or else from a line of standard input (typed unseen on a
# terminal); one line end after it is not part of it. The file must be a plain file of the
# caller's that only the caller may read or write (mode 0600 or stricter), named itself rather
# than through a link; its checks look at the file opened, not at whatever the name leads to later.
read_password() {
    PASSWORD=
    if [ -n "$PASSWORD_FILE" ]; then
        local f=$PASSWORD_FILE uid mode id kind
        [ ! -L "$f" ] || die "the password file $f is a symbolic link: name the file itself"
        [ -f "$f" ] || die "the password file $f is missing or not a plain file"
        exec 3< "$f" || die "cannot read the password file $f"
        read -r uid mode id kind < <(stat -L -c '%u %a %d:%i %F' /dev/fd/3) || die "cannot read the password file $f"
        [ "$kind" = "regular file" ] && [ "$id" = "$(stat -c '%d:%i' -- "$f")" ] ||
            die "the password file $f was replaced while it was read"
        [ "$uid" = "$(id -u)" ] || die "the password file $f belongs to another user: it must be the caller's"
        (( (8#$mode & 8#7177) == 0 )) ||
            die "the password file $f has mode $mode: only its owner may read or write it, mode 0600 or stricter (chmod 600 $f)"
        IFS= read -r -d '' PASSWORD <&3 || true
        exec 3<&-
        PASSWORD=${PASSWORD%$'\n'}
        [[ "$PASSWORD" != *$'\n'* ]] || die "the password file $f holds more than one line"
    elif [ -t 0 ]; then
        IFS= read -r -s -p "password: " PASSWORD || true
        echo >&2
    else
        IFS= read -r PASSWORD || true
    fi
    [ -n "$PASSWORD" ] || die "no password: $PASSWORD_WAYS"
    # fbserver.sh sets it in a quoted SQL literal.
    [[ "$PASSWORD" != *"'"* ]] || die "the password must not contain a quote"
    # What else came on standard input is nobody's: no program below reads it.
    exec < /dev/null
}
