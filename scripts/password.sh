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

# The characters that the workstations (their network dialog and SysSet.ini) and the account-set
# service cut off the ends of the password they read (Qt's QString::trimmed: the ASCII blanks and
# the Unicode spaces), in UTF-8. A line end cannot be in it.
TRIMMED_BLANKS=(' ' $'\t' $'\v' $'\f' $'\r' $'\xc2\x85' $'\xc2\xa0' $'\xe1\x9a\x80'
    $'\xe2\x80\x80' $'\xe2\x80\x81' $'\xe2\x80\x82' $'\xe2\x80\x83' $'\xe2\x80\x84' $'\xe2\x80\x85'
    $'\xe2\x80\x86' $'\xe2\x80\x87' $'\xe2\x80\x88' $'\xe2\x80\x89' $'\xe2\x80\x8a' $'\xe2\x80\xa8'
    $'\xe2\x80\xa9' $'\xe2\x80\xaf' $'\xe2\x81\x9f' $'\xe3\x80\x80')

# True when $1 is UTF-8 text (RFC 3629: no overlong form, no surrogate, nothing above U+10FFFF),
# however the caller's locale reads it. The workstations and the account-set service read the
# password as UTF-8, and the server is given it as such.
utf8_text() {
    local LC_ALL=C
    local tail=$'[\x80-\xbf]'
    local re="^(["$'\x01-\x7f'"]|["$'\xc2-\xdf'"]$tail|"$'\xe0'"["$'\xa0-\xbf'"]$tail"
    re+="|["$'\xe1-\xec\xee\xef'"]$tail$tail|"$'\xed'"["$'\x80-\x9f'"]$tail"
    re+="|"$'\xf0'"["$'\x90-\xbf'"]$tail$tail|["$'\xf1-\xf3'"]$tail$tail$tail|"$'\xf4'"["$'\x80-\x8f'"]$tail$tail)*\$"
    [[ $1 =~ $re ]]
}

# True when $1 begins or ends with one of TRIMMED_BLANKS.
blank_at_an_end() {
    local b
    for b in "${TRIMMED_BLANKS[@]}"; do
        [[ "$1" == "$b"* || "$1" == *"$b" ]] && return 0
    done
    return 1
}

# Drops one UTF-8 byte-order mark from the start of PASSWORD. Windows editors begin a file with it;
# it is no part of the password. The workstations and the account-set service read the password as
# Qt reads UTF-8, which drops one such mark at the start, so the server must be given it without.
drop_byte_order_mark() {
    local LC_ALL=C
    PASSWORD=${PASSWORD#$'\xef\xbb\xbf'}
}

# Sets PASSWORD from PASSWORD_FILE, or else from a line of standard input (typed unseen on a
# terminal); one line end after it is not part of it, nor a byte-order mark before it. The file
# must be a plain file of the caller's that only the caller may read or write (mode 0600 or
# stricter), named itself rather than through a link; its checks look at the file opened, not at
# whatever the name leads to later. A password that the workstations and the service would read
# otherwise is refused: one that is not UTF-8 text (typed in a terminal of another encoding, say
# GBK: they would read other characters), with a blank at either end (they cut it off, the server
# would keep it) or with a carriage return (a file with Windows line ends).
read_password() {
    PASSWORD=
    if [ -n "$PASSWORD_FILE" ]; then
        local f=$PASSWORD_FILE uid mode id kind
        [ ! -L "$f" ] || die "the password file $f is a symbolic link: name the file itself"
        [ -f "$f" ] || die "the password file $f is missing or not a plain file"
        exec 3< "$f" || die "cannot read the password file $f"
        read -r uid mode id kind < <(stat -L -c '%u %a %d:%i %F' /dev/fd/3) || die "cannot read the password file $f"
        # stat calls a file of no bytes a "regular empty file".
        [[ "$kind" = "regular file" || "$kind" = "regular empty file" ]] && [ "$id" = "$(stat -c '%d:%i' -- "$f")" ] ||
            die "the password file $f was replaced while it was read"
        [ "$uid" = "$(id -u)" ] || die "the password file $f belongs to another user: it must be the caller's"
        (( (8#$mode & 8#7177) == 0 )) ||
            die "the password file $f has mode $mode: only its owner may read or write it, mode 0600 or stricter (chmod 600 $f)"
        [ "$kind" = "regular file" ] || die "the password file $f is empty: write the password into it, on one line"
        IFS= read -r -d '' PASSWORD <&3 || true
        exec 3<&-
        PASSWORD=${PASSWORD%$'\n'}
        drop_byte_order_mark
        [[ "$PASSWORD" != *$'\n'* ]] || die "the password file $f holds more than one line"
        [ -n "$PASSWORD" ] || die "the password file $f holds an empty line: write the password into it, on one line"
        [[ "$PASSWORD" != *$'\r' ]] ||
            die "the password file $f ends its line with CR LF (a Windows line end), and the CR would count as part of the password: save it with a plain line end (LF)"
    else
        if [ -t 0 ]; then
            IFS= read -r -s -p "password: " PASSWORD || true
            echo >&2
        else
            IFS= read -r PASSWORD || true
        fi
        drop_byte_order_mark
    fi
    [ -n "$PASSWORD" ] || die "no password: $PASSWORD_WAYS"
    utf8_text "$PASSWORD" ||
        die "the password is not UTF-8 text (was it typed or saved in another encoding, such as GBK?): the workstations and the account-set service read it as UTF-8, so every login would fail; give it in UTF-8"
    [[ "$PASSWORD" != *$'\r'* ]] || die "the password must not contain a carriage return (CR)"
    ! blank_at_an_end "$PASSWORD" ||
        die "the password begins or ends with a blank (a space, a tab or another white space), which the workstations' network dialog and the account-set service cut off, so every login would fail: give it without blanks at its ends"
    # What else came on standard input is nobody's: no program below reads it.
    exec < /dev/null
}
