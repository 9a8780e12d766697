#!/bin/bash
# Checks that the Linux filter module defines exactly the five filter exports and
# carries the SONAME with the project's major version. Arguments: the module, the
# expected SONAME.
set -euo pipefail
so="$1"
soname="$2"
expected="ConvertBufToBmp GetFilterInfo GetFilterPref GetImageInfo ImportGR"
actual=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "exported symbols: '$actual'"
    echo "expected:         '$expected'"
    exit 1
fi
actual_soname=$(readelf -d "$so" | sed -n -E 's/.*\(SONAME\).*\[(.*)\]$/\1/p')
if [ "$actual_soname" != "$soname" ]; then
    echo "SONAME '$actual_soname', expected '$soname'"
    exit 1
fi
echo "exports: $actual; SONAME $actual_soname"
