#!/bin/bash
# Every indirect call and jump through a register in the module's own code goes through
# Control Flow Guard: on x86 the target is checked (a call through
# __guard_check_icall_fptr) before it in the same function, one check for each call; on
# x64 the call is made by the dispatch (through __guard_dispatch_icall_fptr, or a
# register loaded from it for a tail call), so that no other register-indirect call or
# jump is left but the dispatch's own pass-through. Read from the objects the
# DLL is linked from (mingw-w64's runtime objects, which g++ built, are not among them).
# Usage: check_guarded_calls.sh OBJDUMP OBJECT_OR_ARCHIVE...
set -uo pipefail
objdump="$1"
shift
# CTest hands a list of objects over as one argument, its items parted by semicolons.
files=()
for arg in "$@"; do
    IFS=';' read -r -a items <<<"$arg"
    files+=("${items[@]}")
done
"$objdump" -d -r --no-show-raw-insn "${files[@]}" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = $2; checked = 0; split("", dispatch); next }
    /IMAGE_REL_.*__guard_check_icall_fptr/ { checked = 1; next }
    # The dispatch pointer loaded into a register, for a tail call through it.
    /IMAGE_REL_AMD64_REL32[ \t]+__guard_dispatch_icall_fptr/ {
        sub(/[ \t]*#.*$/, "", last)
        if (last ~ /mov/ && match(last, /%r[a-z0-9]+$/)) dispatch[substr(last, RSTART)] = 1
        else dispatched++
        next
    }
    /(call|jmp)[lq]?[ \t]+\*%[re]/ {
        target = $NF
        sub(/^\*/, "", target)
        if (name == "<GuardDispatchDirect>:") next
        if (target in dispatch) { dispatched++; next }
        if (checked) { guarded++; checked = 0; next }
        print "unchecked indirect branch in " name " " $0
        bad++
    }
    { last = $0 }
    END {
        printf "%d checked register calls, %d dispatched calls, %d unchecked\n", guarded,
            dispatched, bad
        if (guarded + dispatched == 0) { print "no guarded call found at all"; exit 1 }
        exit bad > 0
    }'
