#!/bin/bash
# Checks that the platform layer's library exports exactly the calls its headers declare
# (the Win32 subset and the fault guard the module uses), all with C linkage, and carries
# the SONAME with the project's major version. Test controls and internals must stay out.
# Arguments: the library, the source root, the expected SONAME.
set -euo pipefail
library="$1"
root="$2"
soname="$3"

# The functions declared in the headers: every top-level declaration with a parameter
# list, after the preprocessor, that is not a typedef.
declared=$(printf '#include "platform/win32_subset.h"\n#include "platform/platform_guard.h"\n' |
    ${CC:-cc} -E -P -x c -I "$root" - | grep -v '^#' | tr '\n' ' ' |
    sed -E ':a; s/\{[^{}]*\}//g; ta' | tr ';' '\n' |
    sed -E 's/^[[:space:]]+//' | grep -v -E '^(typedef|struct|enum)' |
    sed -n -E 's/^[^(]*[^A-Za-z0-9_(]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\(.*/\1/p' | sort -u)
[ -n "$declared" ] || { echo "no declarations found in the platform headers"; exit 1; }

exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort -u)
if [ "$exported" != "$declared" ]; then
    echo "exported, not declared:"
    comm -13 <(echo "$declared") <(echo "$exported") | sed 's/^/  /'
    echo "declared, not exported:"
    comm -23 <(echo "$declared") <(echo "$exported") | sed 's/^/  /'
    exit 1
fi
actual_soname=$(readelf -d "$library" | sed -n -E 's/.*\(SONAME\).*\[(.*)\]$/\1/p')
if [ "$actual_soname" != "$soname" ]; then
    echo "SONAME '$actual_soname', expected '$soname'"
    exit 1
fi
echo "$(echo "$exported" | wc -l) exports, all declared; SONAME $actual_soname"
