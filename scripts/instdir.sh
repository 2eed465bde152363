# The instance directory of fbserver.sh and lanserver.sh, sourced by both (each defines die).
# Run as root they write configuration, the server password and PID files there and hand folders
# to the server's account: so they take only a folder that is the caller's and that no other user
# may write, along a path no other user may change, and they write nothing through a link. Another
# user's folder, or a link he planted in one, would otherwise carry root's writes (the password
# with them) and chowns to files of his choice.

# A folder whose entries no user but root and the caller may change: theirs, and writable by no
# one else unless sticky (as /tmp is, where nobody may remove or rename another's entry).
steady_folder() {
    local uid mode
    read -r uid mode < <(stat -L -c '%u %a' -- "$1") || return 1
    [ "$uid" = 0 ] || [ "$uid" = "$(id -u)" ] || return 1
    mode=$((8#$mode))
    (( (mode & 8#022) == 0 || (mode & 8#1000) != 0 ))
}

# Every folder from the physical folder $1 up to /.
steady_above() {
    local dir=$1
    while :; do
        steady_folder "$dir" ||
            die "another user may change $dir: the instance directory must lie in folders only root and the caller may write"
        [ "$dir" != / ] || return 0
        dir=$(dirname -- "$dir")
    done
}

# Sets INST to the physical path of the instance directory $1, made (mode 0700) when missing and
# $2 is "make". The script then works on that path only: a link on the way could be changed later.
open_instance() {
    local path=$1 make=${2:-} me mode
    me=$(id -u)
    [ -n "$path" ] || die "no instance directory given"
    while [[ "$path" == */ && "$path" != / ]]; do path=${path%/}; done
    [ ! -L "$path" ] || die "$path is a symbolic link: name the instance directory itself"
    if [ ! -e "$path" ] && [ "$make" = make ]; then
        local above existing
        above=$(dirname -- "$path")
        existing=$above
        while [ ! -e "$existing" ] && [ ! -L "$existing" ]; do existing=$(dirname -- "$existing"); done
        [ -d "$existing" ] || die "$existing is not a folder"
        steady_above "$(cd -- "$existing" && pwd -P)"
        (umask 022 && mkdir -p -- "$above") || die "cannot make $above"
        mkdir -m 0700 -- "$path" || die "cannot make $path"
    fi
    [ -d "$path" ] || die "no instance directory $path"
    INST=$(cd -- "$path" && pwd -P) || die "cannot enter $path"
    [ "$(stat -c %u -- "$INST")" = "$me" ] || die "$INST belongs to another user: the instance directory must be the caller's"
    mode=$((8#$(stat -c %a -- "$INST")))
    (( (mode & 8#022) == 0 )) || die "other users may write $INST: the instance directory must be writable by its owner only"
    steady_above "$(dirname -- "$INST")"
}

# Refuses any of the paths that is a link or something else than a plain file: the script writes
# them, and a write would follow the link.
plain_or_absent() {
    local f
    for f; do
        if [ -L "$f" ] || { [ -e "$f" ] && [ ! -f "$f" ]; }; then
            die "$f is a link or not a plain file: nothing is written through it"
        fi
    done
}

# A process that runs: a killed one stays a zombie until its parent reaps it, and is gone.
running() {
    local stat
    [[ "$1" =~ ^[0-9]+$ ]] || return 1
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ "$stat" != [ZX]* ]]
}
