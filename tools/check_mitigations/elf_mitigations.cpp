// The mitigations of a 64-bit ELF file (a Linux library or program), read from its
// program headers, its dynamic section, its dynamic symbols and its property notes, as
// checksec reads them. Every read is bounded by the file.
#include <cstring>

#include "tools/check_mitigations/mitigations.h"

namespace {

// Gathers evidence from a 64-bit ELF image by two routes: the program headers and the section
// headers. ReadElfMitigations copies the program headers into Segment records, scans them for
// RELRO, stack, interpreter and dynamic entries, and hands note segments to X86Features.
// ImportedNames goes through the section table instead to reach the dynamic symbols. Segment
// verdicts are written after the whole scan, because full RELRO joins facts from different
// segments. The field offsets fit 64-bit files only, so IsElf64 has to accept the bytes first.
constexpr uint32_t kPtDynamic = 2;
constexpr uint32_t kPtInterp = 3;
constexpr uint32_t kPtNote = 4;
constexpr uint32_t kPtGnuStack = 0x6474E551;
constexpr uint32_t kPtGnuRelro = 0x6474E552;
constexpr uint32_t kPfExecute = 1;
constexpr uint16_t kEtDyn = 3;
constexpr int64_t kDtBindNow = 24;
constexpr int64_t kDtFlags = 30;
constexpr int64_t kDtFlags1 = 0x6FFFFFFB;
constexpr uint64_t kDfBindNow = 0x8;
constexpr uint64_t kDf1Now = 0x1;
constexpr uint32_t kShtDynsym = 11;
constexpr uint32_t kNtGnuPropertyType0 = 5;
constexpr uint32_t kGnuPropertyX86Feature1And = 0xC0000002;
constexpr uint32_t kFeatureIbt = 0x1;
constexpr uint32_t kFeatureShstk = 0x2;

// The part of a program header the checks use. offset and fileSize are as the file states them,
// not clipped to its size.
struct Segment {
    uint32_t type;
    uint32_t flags;
    uint64_t offset;
    uint64_t fileSize;
};

// The x86 feature bits of the GNU property notes in a note segment, or 0.
uint32_t X86Features(const FileBytes& file, const Segment& notes) {
    uint32_t features = 0;
    uint64_t at = notes.offset;
    const uint64_t end = notes.offset + notes.fileSize;
    // 12 bytes is the fixed note header: name size, descriptor size and type. A segment that ends
    // past the file gives no features, as end is tested before anything is read.
    while (at + 12 <= end && end <= file.size()) {
        const uint64_t nameSize = ReadLittle(file, at, 4);
        const uint64_t descSize = ReadLittle(file, at + 4, 4);
        const uint32_t type = uint32_t(ReadLittle(file, at + 8, 4));
        const uint64_t name = at + 12;
        // The name is padded to 4 bytes before the descriptor: a size of 4 stays 4, a size of 5
        // takes 8.
        const uint64_t desc = name + ((nameSize + 3) & ~uint64_t(3));
        // A 4-byte name puts desc at name + 4, so a descriptor that fits before end also keeps the
        // memcmp inside the file. The comparison includes the zero that ends GNU.
        if (type == kNtGnuPropertyType0 && nameSize == 4 && desc + descSize <= end &&
            !std::memcmp(ByteAt(file, name), "GNU", 4)) {
            for (uint64_t p = desc; p + 8 <= desc + descSize;) {
                const uint32_t propertyType = uint32_t(ReadLittle(file, p, 4));
                const uint64_t dataSize = ReadLittle(file, p + 4, 4);
                if (propertyType == kGnuPropertyX86Feature1And && dataSize >= 4)
                    features |= uint32_t(ReadLittle(file, p + 8, 4));
                // Property data is padded to 8 bytes: 4 bytes of data move p by 8 + 8 = 16. The 8
                // for the property's header moves p on even when dataSize is 0.
                p += 8 + ((dataSize + 7) & ~uint64_t(7));
            }
        }
        at = desc + ((descSize + 3) & ~uint64_t(3)); // notes of 4-byte alignment
        // A note with neither name nor descriptor leaves at equal to name, and the walk ends
        // there.
        if (notes.fileSize && at <= name)
            break;
    }
    return features;
}

// The undefined dynamic symbols' names: what the file calls in other objects.
std::vector<std::string> ImportedNames(const FileBytes& file) {
    std::vector<std::string> names;
    const uint64_t sections = ReadLittle(file, 40, 8);
    const uint64_t entrySize = ReadLittle(file, 58, 2);
    const uint64_t count = ReadLittle(file, 60, 2);
    // Entries below 64 bytes cannot hold a 64-bit section header, so such a file yields no names.
    for (uint64_t i = 0; i < count && entrySize >= 64; i++) {
        const uint64_t header = sections + i * entrySize;
        if (ReadLittle(file, header + 4, 4) != kShtDynsym)
            continue;
        const uint64_t symbols = ReadLittle(file, header + 24, 8);
        const uint64_t size = ReadLittle(file, header + 32, 8);
        // The symbol section's link field is the index of its string table: index 5 with 64-byte
        // entries leads to sections + 320.
        const uint64_t strings = sections + ReadLittle(file, header + 40, 4) * entrySize;
        const uint64_t stringsAt = ReadLittle(file, strings + 24, 8);
        const uint64_t stringsSize = ReadLittle(file, strings + 32, 8);
        // A table that runs past the file ends the search with the names found so far.
        if (symbols + size > file.size() || stringsAt + stringsSize > file.size())
            return names;
        for (uint64_t symbol = symbols; symbol + 24 <= symbols + size; symbol += 24) {
            const uint64_t name = ReadLittle(file, symbol, 4);
            // A nonzero section index means the symbol is defined in this file, and name 0 is the
            // empty name. Keeping name below stringsSize also stops the subtraction in the length
            // limit from wrapping.
            if (ReadLittle(file, symbol + 6, 2) != 0 || name == 0 || name >= stringsSize)
                continue;
            const char* text = reinterpret_cast<const char*>(ByteAt(file, stringsAt + name));
            // The length is capped at the rest of the string table, so a last name without a
            // terminator ends there.
            names.emplace_back(text, strnlen(text, size_t(stringsSize - name)));
        }
    }
    return names;
}

} // namespace

int IsElf64(const FileBytes& bytes) {
    // The size test comes first so that the indexing is in range. The literal is in two pieces
    // because E is a hex digit and would join the escape before it.
    return bytes.size() >= 64 &&
           !std::memcmp(bytes.data(),
                        "\x7f"
                        "ELF",
                        4) &&
           bytes[4] == 2 && bytes[5] == 1;
}

void ReadElfMitigations(const FileBytes& file, Findings* findings) {
    const uint16_t type = uint16_t(ReadLittle(file, 16, 2));
    const uint64_t headers = ReadLittle(file, 32, 8);
    const uint64_t headerSize = ReadLittle(file, 54, 2);
    const uint64_t headerCount = ReadLittle(file, 56, 2);
    std::vector<Segment> segments;
    for (uint64_t i = 0; i < headerCount && headerSize >= 56; i++) {
        const uint64_t at = headers + i * headerSize;
        segments.push_back({uint32_t(ReadLittle(file, at, 4)),
                            uint32_t(ReadLittle(file, at + 4, 4)), ReadLittle(file, at + 8, 8),
                            ReadLittle(file, at + 32, 8)});
    }
    bool program = false, relro = false, bindNow = false, stackSeen = false, stackRuns = false;
    uint32_t features = 0;
    for (const Segment& segment : segments) {
        // An interpreter segment is what makes the file a program here; it decides the kind and
        // whether PIE is judged.
        program = program || segment.type == kPtInterp;
        relro = relro || segment.type == kPtGnuRelro;
        if (segment.type == kPtGnuStack) {
            stackSeen = true;
            stackRuns = segment.flags & kPfExecute;
        }
        if (segment.type == kPtNote)
            features |= X86Features(file, segment);
        if (segment.type != kPtDynamic)
            continue;
        // Entries are 16-byte pairs of tag and value. Immediate binding can be stated in three
        // ways, and one is enough: its own tag, or a bit in either flags entry.
        for (uint64_t at = segment.offset; at + 16 <= segment.offset + segment.fileSize; at += 16) {
            const int64_t tag = int64_t(ReadLittle(file, at, 8));
            const uint64_t value = ReadLittle(file, at + 8, 8);
            bindNow = bindNow || tag == kDtBindNow || (tag == kDtFlags && (value & kDfBindNow)) ||
                      (tag == kDtFlags1 && (value & kDf1Now));
        }
    }
    findings->kind = program ? "ELF program" : "ELF shared object";
    // GNU_RELRO without immediate binding is only partial, since lazy binding needs part of the
    // offset table to stay writable.
    if (relro && bindNow)
        findings->present.push_back("full RELRO (GNU_RELRO, BIND_NOW)");
    else
        findings->missing.push_back(relro ? "full RELRO (partial: no BIND_NOW)"
                                          : "full RELRO (none)");
    // A file without a GNU_STACK header counts as missing, just as one whose header allows
    // execution.
    if (stackSeen && !stackRuns)
        findings->present.push_back("non-executable stack (GNU_STACK RW)");
    else
        findings->missing.push_back("non-executable stack");
    if (program) {
        if (type == kEtDyn)
            findings->present.push_back("PIE");
        else
            findings->missing.push_back("PIE (a fixed-address executable)");
    }
    std::string checked;
    bool protector = false;
    for (const std::string& name : ImportedNames(file)) {
        protector = protector || name == "__stack_chk_fail";
        // More than 6 characters leaves at least one between the leading __ and the closing _chk:
        // __memcpy_chk, with 12, is listed.
        if (name != "__stack_chk_fail" && name.size() > 6 && name.compare(0, 2, "__") == 0 &&
            name.compare(name.size() - 4, 4, "_chk") == 0)
            checked += " " + name;
    }
    if (protector)
        findings->present.push_back("stack protector (__stack_chk_fail)");
    else
        findings->missing.push_back("stack protector (no call of __stack_chk_fail)");
    findings->notes.push_back(checked.empty() ? "_FORTIFY_SOURCE: no checked call in the file"
                                              : "_FORTIFY_SOURCE: checked calls" + checked);
    std::string cet;
    if (features & kFeatureIbt)
        cet += " IBT";
    if (features & kFeatureShstk)
        cet += " SHSTK";
    findings->notes.push_back(cet.empty()
                                  ? "CET: not marked (some object of the link lacks the property)"
                                  : "CET: marked" + cet);
}
