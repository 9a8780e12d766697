#!/bin/bash
# The DLL's PDB resolves each export's address to its name and to a file and line of
# the filter's sources, as a debugger resolves a crash dump; the symbolizer finds the
# PDB through the DLL's CodeView record, beside the DLL, as a debugger does.
# Usage: check_pdb_lines.sh OBJDUMP SYMBOLIZER DLL
set -uo pipefail
objdump="$1" symbolizer="$2" dll="$3"
dump=$("$objdump" -p "$dll")
base=$(sed -n -E 's/.*Ordinal Base ([0-9]+).*/\1/p' <<<"$dump" | head -1)
# The address table ("+base[ORDINAL] RVA") and the name table ("[ORDINAL - base] NAME").
rvas=$(sed -n '/Export Address Table --/,/^$/p' <<<"$dump" |
    sed -E -n 's/.*\+base\[ *([0-9]+)\] +([0-9a-f]+) .*/\1 \2/p')
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -E -n 's/^\s+\[ *([0-9]+)\] +(\S+).*/\1 \2/p')
fail=0 count=0
while read -r index name; do
    ordinal=$((index + base))
    rva=$(awk -v o="$ordinal" '$1 == o {print $2}' <<<"$rvas")
    found=$("$symbolizer" --obj="$dll" --relative-address "0x$rva" | head -2 | tr '\n' ' ')
    echo "$name (ordinal $ordinal, RVA 0x$rva): $found"
    if ! grep -q -E "^$name /gifimport/filter/[a-z_]+\.cpp:[1-9][0-9]*:" <<<"$found"; then
        echo "FAIL: $name does not resolve to its name and a line of the filter's sources"
        fail=1
    fi
    count=$((count + 1))
done <<<"$names"
if [ "$count" != 5 ]; then
    echo "FAIL: $count exports read, expected 5"
    fail=1
fi
exit $fail
