// What check_mitigations reads from a module: the exploit mitigations a security
// review asks of a Windows DLL (PE) or a Linux library or program (ELF), each found or
// missing, from the file's own headers and tables.
#ifndef TOOLS_CHECK_MITIGATIONS_MITIGATIONS_H
#define TOOLS_CHECK_MITIGATIONS_MITIGATIONS_H

#include <cstdint>
#include <string>
#include <vector>

using FileBytes = std::vector<uint8_t>;

// One file's findings: each wanted mitigation goes to present or to missing, with what
// was seen; notes are reported without deciding anything.
struct Findings {
    std::string kind;
    std::vector<std::string> present;
    std::vector<std::string> missing;
    std::vector<std::string> notes;
};

// Reads a file whole into *bytes; 0 when it cannot be read.
int ReadWholeFile(const std::string& path, FileBytes* bytes);

// Reads a little-endian field at offset, 0 past the end (callers check sizes first
// where a 0 would mislead).
uint64_t ReadLittle(const FileBytes& bytes, uint64_t offset, unsigned size);

// The byte at offset, which the caller has checked lies in the file.
inline const uint8_t* ByteAt(const FileBytes& bytes, uint64_t offset) {
    return bytes.data() + size_t(offset);
}

// 1 when bytes start as a PE image (MZ, then PE\0\0 at e_lfanew).
int IsPeImage(const FileBytes& bytes);

// A DLL's mitigations: ASLR (and high entropy on x64), DEP, no writable and executable
// or shared writable section, Control Flow Guard (the characteristic, a load
// configuration whose guard flags say instrumented, a function table holding every
// export, check pointers), the stack protector's cookie in the load configuration,
// SafeSEH on x86, CET compatibility on x64, no symbols left in the DLL, and a CodeView
// record naming a PDB. folder is where the DLL lies: the PDB is looked for there and
// must have the record's GUID and age.
void ReadPeMitigations(const FileBytes& image, const std::string& folder, Findings* findings);

// 1 when bytes start as a 64-bit little-endian ELF file.
int IsElf64(const FileBytes& bytes);

// A Linux binary's mitigations: full RELRO, a stack that cannot run, a stack protector
// (a call of __stack_chk_fail), and for a program PIE; noted without failing: the
// C library's checked calls that _FORTIFY_SOURCE made (there are none where no call has
// a size the compiler knows) and the CET marking, which the link drops unless every
// object linked has it.
void ReadElfMitigations(const FileBytes& file, Findings* findings);

#endif
