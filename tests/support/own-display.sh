#!/usr/bin/env bash
# Runs one test program on a virtual X display of its own, so that no other window (another
# test program's, or the user's desktop) can take focus or input from the windows it opens.
# Usage: own-display.sh PROGRAM [ARGUMENTS...]; the exit status is the program's.
set -u

workdir=$(mktemp -d "${TMPDIR:-/tmp}/ombrava-display.XXXXXX") || exit 1
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display number itself and writes it to fd 3 once it accepts clients.
mkfifo "$workdir/display"
Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp -noreset \
    3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!

number=
read -r number <"$workdir/display"
if [ -z "$number" ]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
fi

DISPLAY=":$number" XAUTHORITY=/dev/null "$@"
