#!/bin/bash
# Runs a Windows program under Wine for CTest, with its output and exit status.
# Wine 8 now and then crashes in its own teardown of a process that still has a thread
# waiting in a server call (GoogleTest's thread-exit watcher is one), after the program
# has finished and reported: the Linux process then dies of SIGSEGV, exit status 139.
# A fault in Windows code never ends so (Wine turns it into an exception), so only then
# is the program run once more. Rarely, too, Wine fails to start a program at all ("could
# not be started", then "ShellExecuteEx failed"): none of it ran, so it is run once more.
# Everything else comes back as the program left it.
set -u
stdout=$(mktemp) stderr=$(mktemp)
trap 'rm -f "$stdout" "$stderr"' EXIT
WINEDEBUG=-all wine "$@" >"$stdout" 2>"$stderr"
status=$?
if [ "$status" -eq 139 ]; then
    echo "wine_run.sh: Wine crashed in its own process teardown (exit 139); running again" >&2
    WINEDEBUG=-all wine "$@" >"$stdout" 2>"$stderr"
    status=$?
elif [ "$status" -ne 0 ] && grep -q "^ShellExecuteEx failed" "$stdout" &&
    [ "$(tr -d '\r' <"$stdout" | grep -c .)" -le 2 ]; then
    echo "wine_run.sh: Wine could not start $1 (exit $status); running again" >&2
    WINEDEBUG=-all wine "$@" >"$stdout" 2>"$stderr"
    status=$?
fi
cat "$stdout"
cat "$stderr" >&2
exit "$status"
