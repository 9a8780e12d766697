// Writes a copy of a GIF whose frames 0, STEP, 2 x STEP, ... lack their leading clear
// code, for the cross-check's set: other encoders always write one.
// Usage: strip_leading_clear STEP IN.gif OUT.gif
#include "tests/support/oracle_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/leading_clear.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: %s STEP IN.gif OUT.gif\n", argv[0]);
        return 2;
    }
    const Bytes in = ReadOracleFile(argv[2]);
    Bytes out;
    const int changed = StripLeadingClearCodes(in, size_t(std::atoi(argv[1])), &out);
    if (changed <= 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2],
                     changed < 0 ? "cannot walk its blocks" : "no frame begins with a clear code");
        return 1;
    }
    if (!WriteBytesToFile(argv[3], out)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
