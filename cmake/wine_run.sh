#!/bin/bash
# Runs a Windows program under Wine for CTest, with its output and exit status.
# Wine 8 now and then crashes in its own teardown of a process that still has a thread
# waiting in a server call (GoogleTest's thread-exit watcher is one), after the program
# has finished and reported: the Linux process then dies of SIGSEGV, exit status 139.
# A fault in Windows code never ends so (Wine turns it into an exception), so only then
# is the program run once more. Rarely, too, Wine fails to start a program at all ("could
# not be started", then "ShellExecuteEx failed"): none of it ran, so it is run once more.
# Everything else comes back as the program left it. A run again reads standard input
# from its start when that is a file (the first may have read it all before Wine
# crashed), and the note that says so is a line of its own, starting "wine_run.sh: ",
# on standard error after the program's own output.
set -u
stdout=$(mktemp) stderr=$(mktemp)
trap 'rm -f "$stdout" "$stderr"' EXIT
WINEDEBUG=-all wine "$@" >"$stdout" 2>"$stderr"
status=$?
again() {
    if [ -f /dev/stdin ]; then
        WINEDEBUG=-all wine "$@" </dev/stdin >"$stdout" 2>"$stderr"
    else
        WINEDEBUG=-all wine "$@" >"$stdout" 2>"$stderr"
    fi
    status=$?
}
note=""
if [ "$status" -eq 139 ]; then
    note="Wine crashed in its own process teardown (exit 139); ran it again"
    again "$@"
elif [ "$status" -ne 0 ] && grep -q "^ShellExecuteEx failed" "$stdout" &&
    [ "$(tr -d '\r' <"$stdout" | grep -c .)" -le 2 ]; then
    note="Wine could not start $1 (exit $status); ran it again"
    again "$@"
fi
cat "$stdout"
cat "$stderr" >&2
if [ -n "$note" ]; then echo "wine_run.sh: $note" >&2; fi
exit "$status"
