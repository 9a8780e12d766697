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
# The map is lld's in MSVC's form: each public symbol's line ends with where it comes
# from, ARCHIVE:MEMBER for an archive's member (the archive without its .a).
publics=$(sed -n '/Publics by Value/,$p' "$map" | grep -E '^ [0-9a-f]{4}:[0-9a-f]{8} ' |
    awk '{print $2, $NF}')
members=$(awk '$2 ~ /:/ {print $2}' <<<"$publics" | sort -u)
if [ -z "$members" ]; then
    echo "no archive member in $map: not a map of lld's MSVC form"
    exit 1
fi
forbidden=$(grep -E '^(libstdc\+\+|libsupc\+\+|libgcc_eh|libpthread|libwinpthread):' <<<"$members" || true)
if [ -n "$forbidden" ]; then
    echo "runtime archive members linked into the module:"
    echo "$forbidden"
    echo "their symbols:"
    for member in $forbidden; do
        awk -v m="$member" '$2 == m {print "  " $1}' <<<"$publics"
    done | sort -u
    exit 1
fi
echo "runtime members: $(sed -E 's/:.*//' <<<"$members" | sort | uniq -c | tr -s ' ' | tr '\n' ',' | sed 's/,$//')"
