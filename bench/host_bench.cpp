// The product as a host runs it, timed on both builds with the same source: the 32-bit
// DLL under Wine and the native library. Plain timing, no benchmark library, so that it
// builds with the mingw-w64 cross compiler too.
//
//   host_bench files ROUNDS FILE.gif...   per file: the core as the module's build
//                                         compiles it (parse, decode, compose onto a
//                                         malloc canvas) and ConvertBufToBmp + DeleteObject
//                                         through the loaded module; median ms of ROUNDS
//   host_bench calls ROUNDS FILE.gif      the fixed cost of one call on a small GIF:
//                                         ConvertBufToBmp, ImportGR, and the system calls
//                                         they make, timed alone in the same order
//   host_bench once 1 FILE.gif            one core job, for callgrind
//
// Lines start with the mode, then name=value pairs, for bench/host_run.sh to read.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filter/win32.h"
#include "gifimport.h"
#include "host/filter_module.h"
#include "gif/compositor.h"
#include "gif/gif_picture.h"

namespace {

double Seconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(file);
    return !bytes->empty();
}

std::string BaseName(const char* path) {
    std::string name = path;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One timed round of a job: enough calls to last about minSeconds, the time of one.
template <typename Job> double TimeRound(Job job, double minSeconds) {
    long calls = 1;
    for (;;) {
        const double start = Seconds();
        for (long i = 0; i < calls; i++)
            job();
        const double spent = Seconds() - start;
        if (spent >= minSeconds || calls >= (1L << 24))
            return spent / double(calls);
        calls = spent <= 0 ? calls * 16
                           : std::max(calls * 2, long(double(calls) * minSeconds / spent) + 1);
    }
}

struct Jobs {
    FilterModule module;
    const std::vector<uint8_t>* bytes;
    std::vector<uint8_t> canvas;
    int failures;
};

// Parse, decode and compose, as the conversion does them, onto a canvas kept from one
// call to the next: the canvas's fresh pages are the bitmap's cost, not the core's.
__attribute__((noinline)) void CoreJob(Jobs* jobs) {
    GifPicture picture;
    GifStatus status =
        PrepareGifPicture(jobs->bytes->data(), uint32_t(jobs->bytes->size()), &picture);
    if (status == GIF_STATUS_OK) {
        const CanvasSize canvas = picture.stream.canvas;
        const size_t bytes = CanvasStride(canvas.width) * size_t(canvas.height);
        if (jobs->canvas.size() < bytes)
            jobs->canvas.resize(bytes);
        status = ComposeGifPicture(&picture, jobs->canvas.data());
    }
    if (status != GIF_STATUS_OK)
        jobs->failures++;
    ReleaseGifPicture(&picture);
}

void ConvertJob(Jobs* jobs) {
    BmpResult result = {};
    if (jobs->module.convertBufToBmp(&result, jobs->bytes->data(), uint32_t(jobs->bytes->size())) !=
        FLT_OK)
        jobs->failures++;
    if (result.bitmap)
        DeleteObject(result.bitmap);
}

int TimeFiles(Jobs* jobs, int rounds, int count, char** paths) {
    for (int f = 0; f < count; f++) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(paths[f], &bytes)) {
            std::fprintf(stderr, "cannot read %s\n", paths[f]);
            return 2;
        }
        jobs->bytes = &bytes;
        // One untimed call of each first: pages and caches as a second call finds them.
        CoreJob(jobs);
        ConvertJob(jobs);
        std::vector<double> core, convert;
        for (int r = 0; r < rounds; r++) {
            core.push_back(TimeRound([&] { CoreJob(jobs); }, 0.05));
            convert.push_back(TimeRound([&] { ConvertJob(jobs); }, 0.05));
        }
        std::printf("files file=%s core_ms=%.4f convert_ms=%.4f failures=%d\n",
                    BaseName(paths[f]).c_str(), 1e3 * Median(core), 1e3 * Median(convert),
                    jobs->failures);
        std::fflush(stdout);
    }
    return jobs->failures ? 1 : 0;
}

// The system calls of one call, as the filter makes them, timed alone.
void CursorCalls() {
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ShowCursor(TRUE);
    ShowCursor(FALSE);
    if (previous)
        SetCursor(previous);
}

void DibSectionCalls(int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // Written whole, as the conversion writes it: the first write of each of its pages is
    // the system's work (under Wine about 7 us for the one page of a 32 x 32 picture).
    if (pixels)
        std::memset(pixels, 0xFF, size_t((width * 3 + 3) & ~3) * size_t(height));
    if (bitmap)
        DeleteObject(bitmap);
}

void FileCalls(const char* path, std::vector<uint8_t>* buffer) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD high = 0, read = 0;
    SetLastError(NO_ERROR);
    const DWORD size = GetFileSize(file, &high);
    if (size <= buffer->size())
        ReadFile(file, buffer->data(), size, &read, nullptr);
    CloseHandle(file);
}

// The recording of a width x height DIB section into a metafile, as the import does it,
// with the palette and the host's DeleteMetaFile.
void MetafileCalls(HBITMAP bitmap, int32_t width, int32_t height) {
    HDC dc = CreateMetaFileA(nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[255];
    } record = {};
    record.head.palVersion = 0x300;
    record.head.palNumEntries = 256;
    HPALETTE palette = CreatePalette(&record.head);
    SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
    DeleteObject(palette);
    HMETAFILE metafile = CloseMetaFile(dc);
    SelectObject(memory, previous);
    DeleteDC(memory);
    if (metafile)
        DeleteMetaFile(metafile);
}

int TimeCalls(Jobs* jobs, int rounds, const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, &bytes)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    jobs->bytes = &bytes;
    BmpResult probe = {};
    if (jobs->module.convertBufToBmp(&probe, bytes.data(), uint32_t(bytes.size())) != FLT_OK) {
        std::fprintf(stderr, "%s does not convert\n", path);
        return 1;
    }
    const int32_t width = probe.width, height = probe.height;
    // The host's 12 bytes, then the path and its zero, as a host lays the record out.
    std::vector<char> record(offsetof(ImportSource, path) + std::strlen(path) + 1, 0);
    std::memcpy(record.data() + offsetof(ImportSource, path), path, std::strlen(path) + 1);
    const ImportSource* const source = reinterpret_cast<const ImportSource*>(record.data());
    std::vector<uint8_t> fileBuffer(bytes.size() + 16);
    const double minSeconds = 0.02;
    std::vector<double> convert, import, core, cursor, dib, file, metafile;
    for (int r = 0; r < rounds; r++) {
        convert.push_back(TimeRound([&] { ConvertJob(jobs); }, minSeconds));
        import.push_back(TimeRound(
            [&] {
                ImportResult result = {};
        if (jobs->module.importGR(1, source, &result, 0) != FLT_OK)
            jobs->failures++;
        if (result.metafile)
            DeleteMetaFile(result.metafile);
    },
            minSeconds));
    core.push_back(TimeRound([&] { CoreJob(jobs); }, minSeconds));
    cursor.push_back(TimeRound(CursorCalls, minSeconds));
    dib.push_back(TimeRound([&] { DibSectionCalls(width, height); }, minSeconds));
    file.push_back(TimeRound([&] { FileCalls(path, &fileBuffer); }, minSeconds));
    metafile.push_back(TimeRound([&] { MetafileCalls(probe.bitmap, width, height); }, minSeconds));
}
DeleteObject(probe.bitmap);
std::printf("calls file=%s convert_us=%.2f import_us=%.2f core_us=%.2f cursor_us=%.2f "
            "dib_us=%.2f file_us=%.2f metafile_us=%.2f failures=%d\n",
            BaseName(path).c_str(), 1e6 * Median(convert), 1e6 * Median(import), 1e6 * Median(core),
            1e6 * Median(cursor), 1e6 * Median(dib), 1e6 * Median(file), 1e6 * Median(metafile),
            jobs->failures);
return jobs->failures ? 1 : 0;
} // namespace

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "files") != 0 && std::strcmp(argv[1], "calls") != 0 &&
                     std::strcmp(argv[1], "once") != 0)) {
        std::fprintf(
            stderr,
            "usage: %s files ROUNDS FILE.gif... | calls ROUNDS FILE.gif | once 1 FILE.gif\n",
            argv[0]);
        return 2;
    }
    Jobs jobs;
    jobs.module = FilterModule();
    jobs.bytes = nullptr;
    jobs.failures = 0;
    char error[512];
    if (!LoadFilterModule(DefaultFilterModulePath(), &jobs.module, error)) {
        std::fprintf(stderr, "cannot load the filter: %s\n", error);
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    if (std::strcmp(argv[1], "once") == 0) {
        // One core job alone, for instruction counts: valgrind --tool=callgrind
        // --toggle-collect='CoreJob*' host_bench once 1 FILE.gif
        std::vector<uint8_t> bytes;
        if (!ReadWhole(argv[3], &bytes))
            return 2;
        jobs.bytes = &bytes;
        CoreJob(&jobs);
        UnloadFilterModule(&jobs.module);
        return jobs.failures ? 1 : 0;
    }
    const int status = std::strcmp(argv[1], "files") == 0
                           ? TimeFiles(&jobs, rounds, argc - 3, argv + 3)
                           : TimeCalls(&jobs, rounds, argv[3]);
    UnloadFilterModule(&jobs.module);
    return status;
}
