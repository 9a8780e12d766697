#!/bin/bash
# Checks from the DLL's link map that no part of the C++ runtime, the unwinder or the
# threads library is linked into the module. Those keep state (thread-safe static
# guards, the exception emergency pool, thread keys and their handles) that is never
# released when a host frees the module, so each load and unload would leak.
# Usage: check_dll_runtime.sh LINK_MAP
set -euo pipefail
map="$1"
if [ ! -s "$map" ]; then
    echo "no link map at $map"
    exit 1
fi
# The first section of a GNU ld map lists every archive member linked and the symbol
# that pulled it in.
members=$(sed -n '1,/^Discarded input sections/p' "$map" | grep -oE '[^/ ]+\.a\([^)]+\)' | sort -u)
forbidden=$(echo "$members" | grep -E '^(libstdc\+\+|libsupc\+\+|libgcc_eh|libpthread|libwinpthread)' || true)
if [ -n "$forbidden" ]; then
    echo "runtime archive members linked into the module:"
    echo "$forbidden"
    echo "pulled in by:"
    for member in $forbidden; do
        grep -F -A1 "$member" "$map" | sed -n '2p' | sed -E 's/^ +//; s|[^ ()]*/||g'
    done | sort -u
    exit 1
fi
echo "runtime members: $(echo "$members" | sed -E 's/\(.*//' | sort | uniq -c | tr -s ' ' | tr '\n' ',' | sed 's/,$//')"
