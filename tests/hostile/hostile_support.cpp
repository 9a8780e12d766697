// Stale pages, call outcomes and process figures for the hostile-input tests.
#include "tests/hostile/hostile_support.h"

#include "tests/support/loaded_filter.h"
#include "tests/support/byte_files.h"
#include "tests/support/cursor_count.h"
#include "tests/support/edge_buffer.h"
#include "tests/support/process_figures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <psapi.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Rows of 24-bit pixels are padded to a multiple of 4 bytes: width 5 needs 120 bits, (120 + 31) /
// 32 gives 4 whole words, so 16 bytes. The product is taken in 64 bits so that a huge width cannot
// overflow int32_t.
size_t Stride(int32_t width) {
    return size_t((int64_t(width) * 24 + 31) / 32 * 4);
}

#ifdef _WIN32
// Private bytes as the system reports them; Wine 8 reports 0 there, and then the
// committed private memory is added up region by region instead.
int64_t PrivateBytes() {
    // K32GetProcessMemoryInfo lives in KERNEL32 itself, so no psapi import is needed.
    typedef BOOL(WINAPI * MemoryInfoFn)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    MemoryInfoFn memoryInfo = reinterpret_cast<MemoryInfoFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    // A missing export or a failed call falls through to the sum below, just as a figure of 0
    // does.
    if (memoryInfo &&
        memoryInfo(GetCurrentProcess(), reinterpret_cast<PPROCESS_MEMORY_COUNTERS>(&counters),
                   sizeof(counters)) &&
        counters.PrivateUsage > 0)
        return int64_t(counters.PrivateUsage);
    return ProcessMemoryInUse();
}

// The process's handle count; where the system does not keep it (Wine reports 0), the
// value of the next handle the process is given instead: handles go to the lowest free
// slot, so one left open anywhere moves it.
int64_t HandleFigure() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return count;
    return ProcessHandleFigure();
}
#endif

} // namespace

// Returns a page whose address the caller must check: it stays null when contents exceed one page
// or a system call fails. The contents go in while the page is still writable, and only then is it
// released, decommitted or made read-only.
StalePage MakeStalePage(PageState state, const Bytes& contents) {
    StalePage page = {nullptr, SystemPageSize(), state};
    if (contents.size() > page.size)
        return page;
#ifdef _WIN32
    void* mapping = VirtualAlloc(nullptr, page.size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapping)
        return page;
    if (!contents.empty())
        std::memcpy(mapping, contents.data(), contents.size());
    DWORD old = 0;
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation, so a later allocation
    // may land on the same address. MEM_DECOMMIT takes the size and keeps the address range
    // reserved.
    bool made = state == PAGE_RELEASED ? VirtualFree(mapping, 0, MEM_RELEASE) != 0
                : state == PAGE_DECOMMITTED
                    ? VirtualFree(mapping, page.size, MEM_DECOMMIT) != 0
                    : VirtualProtect(mapping, page.size, PAGE_READONLY, &old) != 0;
#else
    void* mapping =
        mmap(nullptr, page.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    if (mapping == MAP_FAILED)
        return page;
    if (!contents.empty())
        std::memcpy(mapping, contents.data(), contents.size());
    // PROT_NONE stands in for decommitting: the range stays mapped, so nothing else can take it,
    // but any access faults.
    bool made = state == PAGE_RELEASED      ? munmap(mapping, page.size) == 0
                : state == PAGE_DECOMMITTED ? mprotect(mapping, page.size, PROT_NONE) == 0
                                            : mprotect(mapping, page.size, PROT_READ) == 0;
#endif
    if (made)
        page.address = static_cast<uint8_t*>(mapping);
    return page;
}

// A released page is skipped because its address may by now belong to another allocation, which
// this would unmap. The address is cleared in each case, so a second call does nothing.
void FreeStalePage(StalePage* page) {
    if (page->address && page->state != PAGE_RELEASED) {
#ifdef _WIN32
        VirtualFree(page->address, 0, MEM_RELEASE);
#else
        munmap(page->address, page->size);
#endif
    }
    page->address = nullptr;
}

const char* PageStateName(PageState state) {
    switch (state) {
    case PAGE_RELEASED:
        return "released page";
    case PAGE_DECOMMITTED:
        return "decommitted page";
    default:
        return "read-only page";
    }
}

// Passing one call's result as the next call's seed gives the same hash as one call over the
// joined bytes. With size 0 the seed comes back and bytes is not read, so null is allowed.
uint64_t Digest(const uint8_t* bytes, size_t size, uint64_t seed) {
    uint64_t hash = seed; // FNV-1a
    for (size_t i = 0; i < size; i++) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Compares whether a bitmap was returned, not which one, since outcomes of separate calls must be
// able to match.
bool operator==(const ConvertOutcome& a, const ConvertOutcome& b) {
    return a.status == b.status && a.width == b.width && a.height == b.height &&
           a.resolution == b.resolution && a.bitmapReturned == b.bitmapReturned &&
           a.pixelDigest == b.pixelDigest;
}

std::string Describe(const ConvertOutcome& o) {
    char text[160];
    std::snprintf(text, sizeof(text), "status %u, %d x %d at %d dpi, bitmap %d, pixels %016llx",
                  unsigned(o.status), o.width, o.height, o.resolution, int(o.bitmapReturned),
                  static_cast<unsigned long long>(o.pixelDigest));
    return text;
}

// The record starts zeroed and is copied whatever the status, so a failed call shows exactly which
// fields it wrote. The bitmap is released here; the outcome keeps only a digest of its pixels.
ConvertOutcome ConvertAndRead(const uint8_t* buffer, uint32_t size) {
    BmpResult record = {};
    ConvertOutcome outcome = {};
    outcome.status = LoadedFilter().convertBufToBmp(&record, buffer, size);
    outcome.width = record.width;
    outcome.height = record.height;
    outcome.resolution = record.resolution;
    outcome.bitmapReturned = record.bitmap != nullptr;
    if (record.bitmap) {
        DIBSECTION section = {};
        // GetObjectA fills a whole DIBSECTION only for a DIB section; for any other bitmap it
        // returns a smaller size, and pixelDigest stays 0.
        if (GetObjectA(record.bitmap, sizeof(section), &section) == int(sizeof(section)) &&
            section.dsBm.bmBits) {
            uint64_t hash = Digest(nullptr, 0);
            const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
            // Only the pixel bytes of a row are hashed, as the padding is no part of the picture:
            // at width 17 that is 51 of the 52 bytes.
            for (int32_t y = 0; y < record.height; y++)
                hash =
                    Digest(bits + size_t(y) * Stride(record.width), size_t(record.width) * 3, hash);
            outcome.pixelDigest = hash;
        }
        ReleaseHostBitmap(record.bitmap);
    }
    return outcome;
}

ConvertOutcome ConvertAndRead(const Bytes& bytes) {
    // data() of an empty vector may or may not be null, so null is passed explicitly to make the
    // empty case the same everywhere.
    return ConvertAndRead(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()));
}

bool operator==(const ImportOutcome& a, const ImportOutcome& b) {
    return a.status == b.status && a.left == b.left && a.top == b.top && a.width == b.width &&
           a.height == b.height && a.resolution == b.resolution &&
           a.metafileReturned == b.metafileReturned && a.metafileDigest == b.metafileDigest;
}

std::string Describe(const ImportOutcome& o) {
    char text[180];
    std::snprintf(text, sizeof(text),
                  "status %u, (%d, %d) %d x %d at %d dpi, metafile %d, bytes %016llx",
                  unsigned(o.status), o.left, o.top, o.width, o.height, o.resolution,
                  int(o.metafileReturned), static_cast<unsigned long long>(o.metafileDigest));
    return text;
}

ImportOutcome ImportFile(const std::string& path) {
    // The call gets a pointer into these bytes, so they must outlive it.
    Bytes source = SourceFor(path);
    ImportResult record = {};
    ImportOutcome outcome = {};
    outcome.status = LoadedFilter().importGR(
        1, reinterpret_cast<const ImportSource*>(source.data()), &record, 0);
    outcome.left = record.left;
    outcome.top = record.top;
    outcome.width = record.width;
    outcome.height = record.height;
    outcome.resolution = record.resolution;
    outcome.metafileReturned = record.metafile != nullptr;
    if (record.metafile) {
        // The first call, without a buffer, only asks for the size. If that is 0 or the copy comes
        // back short, metafileDigest stays 0.
        UINT size = GetMetaFileBitsEx(record.metafile, 0, nullptr);
        Bytes bytes(size);
        if (size && GetMetaFileBitsEx(record.metafile, size, bytes.data()) == size)
            outcome.metafileDigest = Digest(bytes.data(), bytes.size());
        ReleaseHostMetafile(record.metafile);
    }
    return outcome;
}

// The file goes into the current folder and the caller removes it. A failed write marks the test
// as failed but does not stop it, and the path is returned all the same.
std::string WriteHostileFile(const std::string& name, const Bytes& bytes) {
    std::string path = "hostile_" + name + ".gif";
    EXPECT_TRUE(WriteBytesToFile(path, bytes)) << "cannot write " << path;
    return path;
}

ProcessFigures MeasureProcess() {
    ProcessFigures figures;
#ifdef _WIN32
    figures.bytesInUse = PrivateBytes();
    figures.handles = HandleFigure();
#else
    figures.bytesInUse = ProcessMemoryInUse();
    figures.handles = ProcessHandleFigure();
#endif
    figures.live = LiveModuleObjects();
    figures.cursorCount = CursorDisplayCount();
    return figures;
}

std::string Describe(const ProcessFigures& f) {
    char text[80];
    std::snprintf(text, sizeof(text), "bytes in use %lld, handles %lld, cursor count %d, ",
                  static_cast<long long>(f.bytesInUse), static_cast<long long>(f.handles),
                  f.cursorCount);
    // The text so far ends in a comma and a space because the live objects are appended to it.
    return text + DescribeLiveObjects(f.live);
}
