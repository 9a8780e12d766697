// The mitigations of a PE image (a Windows DLL), read from its headers, its load
// configuration, its export and debug directories, and the PDB its CodeView record
// names. Offsets are those of the PE format; every read is bounded by the file.
#include <algorithm>
#include <cstring>

#include "tools/check_mitigations/mitigations.h"

namespace {

// Judges a PE image by following its headers to the structures behind them, so that Control Flow
// Guard, for one, needs more than its characteristic bit. ReadPeMitigations fills an Image with
// the base, the directories and the sections; the three Check functions then read it and append to
// the same Findings. Directory yields an RVA and FileOffset turns it into a place in the file,
// with 0 meaning nothing there at both steps. Pointers in the load configuration are virtual
// addresses and need the image base subtracted first. The sections must be loaded before the
// checks run, because address translation depends on them.
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kHighEntropyVa = 0x0020;
constexpr uint16_t kDynamicBase = 0x0040;
constexpr uint16_t kNxCompat = 0x0100;
constexpr uint16_t kNoSeh = 0x0400;
constexpr uint16_t kGuardCf = 0x4000;
constexpr uint32_t kScnShared = 0x10000000;
constexpr uint32_t kScnExecute = 0x20000000;
constexpr uint32_t kScnWrite = 0x80000000;
constexpr uint32_t kGuardCfInstrumented = 0x00000100;
constexpr uint32_t kGuardCfFunctionTablePresent = 0x00000400;
constexpr uint32_t kGuardEhContinuationTablePresent = 0x00400000;
constexpr uint32_t kDebugTypeCodeView = 2;
constexpr uint32_t kDebugTypeExDllCharacteristics = 20;
constexpr uint32_t kExCetCompat = 0x1;

// virtualAddress and virtualSize place the section in memory, rawOffset and rawSize in the file.
// The two sizes can differ, so a lookup has to choose the one that fits its question.
struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
    uint32_t characteristics;
    std::string name;
};

// The fields of the load configuration this check reads, at their offsets on each
// width (IMAGE_LOAD_CONFIG_DIRECTORY32 and 64).
struct LoadConfigLayout {
    // Width in bytes of the pointer-sized fields; guardFlags is read as 4 bytes on both widths.
    unsigned pointer;
    uint32_t securityCookie, seHandlerTable, seHandlerCount;
    uint32_t guardCheck, guardDispatch, guardTable, guardCount, guardFlags;
    uint32_t ehContTable, ehContCount;
};
// The values follow the order of the members above, so a member added or moved there must be added
// or moved in both tables.
constexpr LoadConfigLayout kLoadConfig32 = {4, 60, 64, 68, 72, 76, 80, 84, 88, 164, 168};
constexpr LoadConfigLayout kLoadConfig64 = {8, 88, 96, 104, 112, 120, 128, 136, 144, 264, 272};

// What the checks share about one image. bytes is borrowed, so the file's vector must outlive the
// Image; wide is true for PE32+ and selects field widths and offsets.
struct Image {
    const FileBytes* bytes;
    bool wide;
    uint64_t imageBase;
    uint64_t directories; // file offset of the data directories
    uint32_t directoryCount;
    std::vector<Section> sections;
};

// The file offset of an RVA, or 0 when no section's raw data holds it.
uint64_t FileOffset(const Image& image, uint64_t rva) {
    for (const Section& section : image.sections) {
        // The sum is made in 64 bits so that a section near the top of the 32-bit range does not
        // wrap. With virtualAddress 0x1000 and rawOffset 0x400, RVA 0x1010 gives 0x410.
        if (rva >= section.virtualAddress &&
            rva < uint64_t(section.virtualAddress) + section.rawSize)
            return section.rawOffset + (rva - section.virtualAddress);
    }
    return 0;
}

// The section that holds an RVA in memory, or null. It goes by the larger of the two sizes, so an
// address in a zero-filled tail is found here although FileOffset gives 0 for it.
const Section* SectionOf(const Image& image, uint64_t rva) {
    for (const Section& section : image.sections) {
        const uint64_t size = std::max(section.virtualSize, section.rawSize);
        if (rva >= section.virtualAddress && rva < section.virtualAddress + size)
            return &section;
    }
    return nullptr;
}

// Reads one 8-byte directory entry. An index the image does not have leaves both outputs 0, which
// the callers take as an absent directory.
void Directory(const Image& image, uint32_t index, uint32_t* rva, uint32_t* size) {
    *rva = *size = 0;
    if (index >= image.directoryCount)
        return;
    *rva = uint32_t(ReadLittle(*image.bytes, image.directories + index * 8u, 4));
    *size = uint32_t(ReadLittle(*image.bytes, image.directories + index * 8u + 4, 4));
}

void Note(std::vector<std::string>* list, const std::string& text) {
    list->push_back(text);
}

// Judges what the header bits and section flags show by themselves. Each test adds one line to
// present or to missing; high-entropy ASLR is asked of 64-bit images only.
void CheckCharacteristics(const Image& image, uint16_t characteristics, Findings* findings) {
    if (characteristics & kDynamicBase)
        Note(&findings->present, "ASLR (DYNAMIC_BASE)");
    else
        Note(&findings->missing, "ASLR (DYNAMIC_BASE)");
    if (image.wide) {
        if (characteristics & kHighEntropyVa)
            Note(&findings->present, "high-entropy ASLR (HIGH_ENTROPY_VA)");
        else
            Note(&findings->missing, "high-entropy ASLR (HIGH_ENTROPY_VA)");
    }
    if (characteristics & kNxCompat)
        Note(&findings->present, "DEP (NX_COMPAT)");
    else
        Note(&findings->missing, "DEP (NX_COMPAT)");
    // Names are gathered with a leading space so that they read on after the word has; an empty
    // string means no offending section.
    std::string writableCode, sharedData;
    for (const Section& section : image.sections) {
        if ((section.characteristics & kScnWrite) && (section.characteristics & kScnExecute))
            writableCode += " " + section.name;
        if ((section.characteristics & kScnWrite) && (section.characteristics & kScnShared))
            sharedData += " " + section.name;
    }
    if (writableCode.empty())
        Note(&findings->present, "no section both writable and executable");
    else
        Note(&findings->missing,
             "no section both writable and executable (has" + writableCode + ")");
    if (sharedData.empty())
        Note(&findings->present, "no shared writable section");
    else
        Note(&findings->missing, "no shared writable section (has" + sharedData + ")");
}

// The RVAs of a guard table: 4 bytes each and as many extra bytes as the flags' top
// nibble says.
std::vector<uint32_t> GuardTable(const Image& image, uint64_t va, uint64_t count, uint32_t flags) {
    std::vector<uint32_t> rvas;
    // Flags of 0x10000500 give a stride of 4 + 1 = 5; flags of 0 give plain 4-byte entries.
    const uint64_t stride = 4 + (flags >> 28);
    // FileOffset wants an RVA, so the base is taken off first. An address at or below the base,
    // null included, gives no table.
    const uint64_t offset = va > image.imageBase ? FileOffset(image, va - image.imageBase) : 0;
    // A count that could not fit in the file is refused, which also bounds the loop and the memory
    // it takes.
    if (!offset || count > image.bytes->size() / stride)
        return rvas;
    for (uint64_t i = 0; i < count; i++)
        rvas.push_back(uint32_t(ReadLittle(*image.bytes, offset + i * stride, 4)));
    return rvas;
}

// The RVAs of what the image exports from itself, forwarders left out. The list is empty when
// there is no readable export directory, and CheckLoadConfig then has no export to find unlisted.
std::vector<uint32_t> ExportRvas(const Image& image) {
    std::vector<uint32_t> rvas;
    uint32_t rva, size;
    Directory(image, 0, &rva, &size);
    const uint64_t directory = rva ? FileOffset(image, rva) : 0;
    if (!directory)
        return rvas;
    const uint64_t count = ReadLittle(*image.bytes, directory + 20, 4);
    const uint64_t functions = FileOffset(image, ReadLittle(*image.bytes, directory + 28, 4));
    if (!functions || count > image.bytes->size() / 4)
        return rvas;
    for (uint64_t i = 0; i < count; i++) {
        const uint32_t address = uint32_t(ReadLittle(*image.bytes, functions + i * 4, 4));
        // Address 0 is an unused ordinal. An address inside the export directory points to the
        // text of a forwarder, not to code, so the guard table is not expected to list it.
        if (address && !(address >= rva && address < rva + size)) // not a forwarder
            rvas.push_back(address);
    }
    return rvas;
}

// Judges the stack cookie, Control Flow Guard and, on x86, SafeSEH, which all rest on the load
// configuration. The characteristics are needed too, for GUARD_CF and NO_SEH.
void CheckLoadConfig(const Image& image, uint16_t characteristics, Findings* findings) {
    const FileBytes& bytes = *image.bytes;
    uint32_t rva, directorySize;
    Directory(image, 10, &rva, &directorySize);
    const uint64_t config = rva ? FileOffset(image, rva) : 0;
    // The checks further down would have nothing to read, so their findings are recorded as
    // missing here at once.
    if (!config) {
        Note(&findings->missing, "load configuration (none)");
        Note(&findings->missing, "Control Flow Guard (no load configuration)");
        Note(&findings->missing, "stack protector cookie (no load configuration)");
        if (!image.wide && !(characteristics & kNoSeh))
            Note(&findings->missing, "SafeSEH (no load configuration, NO_SEH not set)");
        return;
    }
    const LoadConfigLayout& at = image.wide ? kLoadConfig64 : kLoadConfig32;
    const uint64_t size = ReadLittle(bytes, config, 4);
    // A field past the structure's own size reads as 0, like an unset one, instead of picking up
    // the bytes that follow. On x64 with a size of 148, guardFlags (144 + 4) is read while
    // ehContCount at 272 gives 0.
    auto field = [&](uint32_t offset, unsigned width) -> uint64_t {
        return offset + width <= size ? ReadLittle(bytes, config + offset, width) : 0;
    };
    Note(&findings->present, "load configuration (" + std::to_string(size) + " bytes)");

    const uint64_t cookie = field(at.securityCookie, at.pointer);
    // The field is the cookie's virtual address. It counts when it falls within a section of this
    // image.
    if (cookie > image.imageBase && SectionOf(image, cookie - image.imageBase))
        Note(&findings->present,
             "stack protector cookie (in the load configuration, seeded at load)");
    else
        Note(&findings->missing, "stack protector cookie (none in the load configuration)");

    const uint32_t flags = uint32_t(field(at.guardFlags, 4));
    const uint64_t count = field(at.guardCount, at.pointer);
    // The stride of the table comes from flags, so they have to be read before it.
    std::vector<uint32_t> targets =
        GuardTable(image, field(at.guardTable, at.pointer), count, flags);
    // All problems are collected, not just the first. Each begins with a comma and a space, and
    // substr(2) drops the pair at the front.
    std::string guardProblems;
    if (!(characteristics & kGuardCf))
        guardProblems += ", no GUARD_CF characteristic";
    if (!(flags & kGuardCfInstrumented))
        guardProblems += ", guard flags not instrumented";
    // GuardTable returns an empty list when the address is null or cannot be translated, so the
    // flag without a usable table is still a problem.
    if (!(flags & kGuardCfFunctionTablePresent) || targets.empty())
        guardProblems += ", no function table";
    if (!field(at.guardCheck, at.pointer))
        guardProblems += ", no check function pointer";
    if (image.wide && !field(at.guardDispatch, at.pointer))
        guardProblems += ", no dispatch function pointer";
    size_t exportsListed = 0;
    const std::vector<uint32_t> exports = ExportRvas(image);
    // An export counts once however often the table holds it. With 5 exports and 3 of them found,
    // the message speaks of 2; with an empty table, of all 5.
    for (uint32_t address : exports)
        exportsListed += std::count(targets.begin(), targets.end(), address) ? 1 : 0;
    if (exportsListed != exports.size())
        guardProblems += ", " + std::to_string(exports.size() - exportsListed) +
                         " exports not in the function table";
    if (guardProblems.empty())
        Note(&findings->present, "Control Flow Guard (GUARD_CF, instrumented, " +
                                     std::to_string(targets.size()) + " functions, all " +
                                     std::to_string(exports.size()) + " exports among them)");
    else
        Note(&findings->missing, "Control Flow Guard (" + guardProblems.substr(2) + ")");

    // x64 code describes its exception handling in static tables, so SafeSEH is judged for x86
    // alone.
    if (!image.wide) {
        const uint64_t handlers = field(at.seHandlerCount, 4);
        // The handler table has plain 4-byte entries, hence the flags of 0.
        const std::vector<uint32_t> table =
            GuardTable(image, field(at.seHandlerTable, 4), handlers, 0);
        // The table passes when it has entries and each lies in an executable section; one handler
        // elsewhere turns inCode false for good.
        bool inCode = !table.empty();
        for (uint32_t handler : table) {
            const Section* section = SectionOf(image, handler);
            inCode = inCode && section && (section->characteristics & kScnExecute);
        }
        if (inCode)
            Note(&findings->present,
                 "SafeSEH (a table of " + std::to_string(table.size()) + " handlers)");
        else if (characteristics & kNoSeh)
            Note(&findings->present, "SafeSEH (NO_SEH: the module has no handler)");
        else
            Note(&findings->missing, "SafeSEH (no handler table, NO_SEH not set)");
    } else if (flags & kGuardEhContinuationTablePresent) {
        Note(&findings->notes,
             "EH continuation targets: " + std::to_string(field(at.ehContCount, 8)) + " listed");
    }
}

// The PDB's GUID and age, from its information stream (stream 1 of the MSF file).
int ReadPdbSignature(const FileBytes& pdb, uint8_t guid[16], uint32_t* age) {
    // The literal is in two pieces because D is a hex digit and would join the escape before it.
    // The - 1 below leaves out the terminator that sizeof counts.
    static const char kMagic[] = "Microsoft C/C++ MSF 7.00\r\n\x1a"
                                 "DS\0\0";
    if (pdb.size() < 56 || std::memcmp(pdb.data(), kMagic, sizeof kMagic - 1) != 0)
        return 0;
    const uint64_t blockSize = ReadLittle(pdb, 32, 4);
    const uint64_t directoryBytes = ReadLittle(pdb, 44, 4);
    const uint64_t blockMap = ReadLittle(pdb, 52, 4) * blockSize;
    // blockSize must be checked before the lambdas divide by it. The 12 bytes cover the first
    // three directory words: the stream count and the sizes of streams 0 and 1.
    if (blockSize < 512 || blockSize > 65536 || directoryBytes < 12)
        return 0;
    // The directory is itself spread over blocks, whose numbers are listed at blockMap. With
    // 4096-byte blocks, byte 4100 is byte 4 of the block named by the second entry.
    auto directoryByte = [&](uint64_t at) -> uint64_t {
        const uint64_t block = ReadLittle(pdb, blockMap + at / blockSize * 4, 4);
        return block * blockSize + at % blockSize;
    };
    auto directoryWord = [&](uint64_t at) { return ReadLittle(pdb, directoryByte(at), 4); };
    const uint64_t streams = directoryWord(0);
    // Stream 1 must exist, and the directory must have room for one 4-byte size per stream.
    if (streams < 2 || streams > directoryBytes / 4)
        return 0;
    // Rounded up to whole blocks: 5000 bytes in blocks of 4096 take 2.
    const uint64_t streamZeroBlocks = (directoryWord(4) + blockSize - 1) / blockSize;
    const uint64_t infoSize = directoryWord(8);
    // After the count come the sizes of all streams, then their block numbers stream by stream, so
    // those of stream 0 are skipped. With 6 streams and 2 blocks in stream 0 the word is at 4 + 24
    // + 8 = 36.
    const uint64_t firstInfoBlock = directoryWord(4 + streams * 4 + streamZeroBlocks * 4);
    if (infoSize < 28)
        return 0;
    // The age and GUID end at byte 28 of the stream and a block has at least 512, so its first
    // block is enough.
    const uint64_t info = firstInfoBlock * blockSize;
    if (info + 28 > pdb.size())
        return 0;
    *age = uint32_t(ReadLittle(pdb, info + 8, 4));
    std::memcpy(guid, pdb.data() + info + 12, 16);
    return 1;
}

// Goes through the debug directory once, for both the CET bit and the CodeView record, and only
// then opens the PDB the record names.
void CheckDebugDirectory(const Image& image, const std::string& folder, Findings* findings) {
    const FileBytes& bytes = *image.bytes;
    uint32_t rva, size;
    Directory(image, 6, &rva, &size);
    const uint64_t directory = rva ? FileOffset(image, rva) : 0;
    bool cetCompat = false;
    std::string pdbName;
    uint8_t guid[16] = {};
    uint32_t age = 0;
    // Entries are 28 bytes long. Without a directory the loop does not run, so CET and the symbols
    // are judged as not found.
    for (uint64_t entry = directory; directory && entry + 28 <= directory + size; entry += 28) {
        const uint32_t type = uint32_t(ReadLittle(bytes, entry + 12, 4));
        const uint64_t dataSize = ReadLittle(bytes, entry + 16, 4);
        // This field is already a file offset, so it does not go through FileOffset.
        const uint64_t data = ReadLittle(bytes, entry + 24, 4);
        if (data + dataSize > bytes.size())
            continue;
        if (type == kDebugTypeExDllCharacteristics && dataSize >= 4)
            cetCompat = ReadLittle(bytes, data, 4) & kExCetCompat;
        // The record is RSDS, 16 bytes of GUID, 4 of age, then the PDB's path. More than 24 bytes
        // leaves at least one for the path, whose length is capped by the record.
        if (type == kDebugTypeCodeView && dataSize > 24 &&
            !std::memcmp(ByteAt(bytes, data), "RSDS", 4)) {
            std::memcpy(guid, ByteAt(bytes, data + 4), 16);
            age = uint32_t(ReadLittle(bytes, data + 20, 4));
            pdbName.assign(reinterpret_cast<const char*>(ByteAt(bytes, data + 24)),
                           strnlen(reinterpret_cast<const char*>(ByteAt(bytes, data + 24)),
                                   size_t(dataSize - 24)));
        }
    }
    if (image.wide) {
        if (cetCompat)
            Note(&findings->present, "CET shadow-stack compatible (CETCOMPAT)");
        else
            Note(&findings->missing, "CET shadow-stack compatible (CETCOMPAT)");
    }
    if (pdbName.empty()) {
        Note(&findings->missing, "symbols (no CodeView record naming a PDB)");
        return;
    }
    // The record may hold a full path from the build, so only the file name is joined to folder.
    // Both separators count, since a Windows path may be read on Linux.
    const size_t slash = pdbName.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? pdbName : pdbName.substr(slash + 1);
    FileBytes pdb;
    uint8_t pdbGuid[16];
    uint32_t pdbAge = 0;
    // The order matters: pdbGuid has no value until ReadPdbSignature succeeds, so the comparison
    // has to come after it.
    if (!ReadWholeFile(folder + "/" + base, &pdb))
        Note(&findings->missing, "symbols (" + base + " is not beside the DLL)");
    else if (!ReadPdbSignature(pdb, pdbGuid, &pdbAge))
        Note(&findings->missing, "symbols (" + base + " is no PDB)");
    else if (std::memcmp(guid, pdbGuid, 16) != 0 || age != pdbAge)
        Note(&findings->missing, "symbols (" + base + " is not the DLL's: GUID or age differ)");
    else
        Note(&findings->present, "symbols (" + base + " beside the DLL, GUID and age match)");
}

} // namespace

int IsPeImage(const FileBytes& bytes) {
    if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z')
        return 0;
    const uint64_t pe = ReadLittle(bytes, 60, 4);
    // The value is the letters PE and two zero bytes read as a little-endian number. A header
    // offset past the end reads as 0 and does not match.
    return ReadLittle(bytes, pe, 4) == 0x4550;
}

// Locates the headers, fills the Image, runs the checks and last looks for symbols left in the
// file. IsPeImage should have accepted the bytes first, as the PE offset is used here without
// another test.
void ReadPeMitigations(const FileBytes& bytes, const std::string& folder, Findings* findings) {
    const uint64_t pe = ReadLittle(bytes, 60, 4);
    const uint64_t coff = pe + 4;
    const uint64_t optional = coff + 20;
    const uint16_t magic = uint16_t(ReadLittle(bytes, optional, 2));
    // The magic decides where later fields lie. With any other value they cannot be placed, so one
    // missing entry is recorded and the checks are not run.
    if (magic != kPe32Magic && magic != kPe32PlusMagic) {
        findings->kind = "PE image of an unknown kind";
        Note(&findings->missing, "a PE32 or PE32+ optional header");
        return;
    }
    Image image;
    image.bytes = &bytes;
    image.wide = magic == kPe32PlusMagic;
    image.imageBase =
        image.wide ? ReadLittle(bytes, optional + 24, 8) : ReadLittle(bytes, optional + 28, 4);
    image.directoryCount = uint32_t(ReadLittle(bytes, optional + (image.wide ? 108 : 92), 4));
    image.directories = optional + (image.wide ? 112 : 96);
    const uint64_t sectionCount = ReadLittle(bytes, coff + 2, 2);
    // The section table follows the optional header, whose size is taken from the COFF header
    // rather than assumed from the width.
    const uint64_t sections = optional + ReadLittle(bytes, coff + 16, 2);
    for (uint64_t i = 0; i < sectionCount; i++) {
        const uint64_t at = sections + i * 40;
        // The name is read through a raw pointer, so the whole 40-byte header must lie in the
        // file. Sections before a cut-off one are kept.
        if (at + 40 > bytes.size())
            break;
        Section section;
        const char* name = reinterpret_cast<const char*>(ByteAt(bytes, at));
        // A name of the full 8 characters has no terminator.
        section.name.assign(name, strnlen(name, 8));
        section.virtualSize = uint32_t(ReadLittle(bytes, at + 8, 4));
        section.virtualAddress = uint32_t(ReadLittle(bytes, at + 12, 4));
        section.rawSize = uint32_t(ReadLittle(bytes, at + 16, 4));
        section.rawOffset = uint32_t(ReadLittle(bytes, at + 20, 4));
        section.characteristics = uint32_t(ReadLittle(bytes, at + 36, 4));
        image.sections.push_back(section);
    }
    findings->kind = image.wide ? "PE32+ (x64) DLL" : "PE32 (x86) DLL";
    // This field has the same offset in PE32 and PE32+, unlike the base and the directories.
    const uint16_t characteristics = uint16_t(ReadLittle(bytes, optional + 70, 2));
    CheckCharacteristics(image, characteristics, findings);
    CheckLoadConfig(image, characteristics, findings);
    CheckDebugDirectory(image, folder, findings);

    std::string leftOver;
    if (ReadLittle(bytes, coff + 8, 4) || ReadLittle(bytes, coff + 12, 4))
        leftOver += " a symbol table";
    for (const Section& section : image.sections) {
        // Names hold at most 8 characters here, so .debug_info arrives as .debug_i and only the
        // prefix can be compared. A leading slash stands for a longer name kept in the COFF string
        // table.
        if (section.name.compare(0, 7, ".debug_") == 0 || section.name.compare(0, 1, "/") == 0)
            leftOver += " " + section.name;
    }
    if (leftOver.empty())
        Note(&findings->present, "stripped (its symbols only in the PDB)");
    else
        Note(&findings->missing, "stripped (it holds" + leftOver + ")");
}
