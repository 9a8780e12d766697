// check_mitigations: reads each file given (a Windows DLL or a Linux library or
// program) and says which exploit mitigations it carries; exits 1 naming every one
// that is missing, 2 on a file it cannot read.
// Usage: check_mitigations FILE...
#include <cstdio>

#include "tools/check_mitigations/mitigations.h"

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: check_mitigations FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; i++) {
        const std::string path = argv[i];
        FileBytes bytes;
        Findings findings;
        if (!ReadWholeFile(path, &bytes)) {
            std::printf("%s: cannot be read\n", path.c_str());
            return 2;
        }
        if (IsPeImage(bytes)) {
            ReadPeMitigations(bytes, FolderOf(path), &findings);
        } else if (IsElf64(bytes)) {
            ReadElfMitigations(bytes, &findings);
        } else {
            std::printf("%s: neither a PE image nor a 64-bit ELF file\n", path.c_str());
            return 2;
        }
        std::printf("%s: %s\n", path.c_str(), findings.kind.c_str());
        for (const std::string& line : findings.present)
            std::printf("  has      %s\n", line.c_str());
        for (const std::string& line : findings.notes)
            std::printf("  note     %s\n", line.c_str());
        std::string names;
        for (const std::string& line : findings.missing) {
            std::printf("  MISSING  %s\n", line.c_str());
            names += (names.empty() ? "" : "; ") + line.substr(0, line.find(" ("));
        }
        if (!names.empty()) {
            std::printf("%s: missing %s\n", path.c_str(), names.c_str());
            status = 1;
        }
    }
    return status;
}
