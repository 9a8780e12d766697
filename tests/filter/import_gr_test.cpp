// ImportGR through the loaded module, as the host calls it: the records, the file's
// size and sharing rules, failed conversions, the recorded metafile and its playback.
#include "tests/filter/platform_calls.h"
#include "tests/filter/module_test_fixture.h"

#include "tests/support/import_recording.h"
#include "tests/support/wmf_bytes.h"
#include "tests/support/byte_files.h"
#include "tests/support/cursor_count.h"
#include "tests/support/edge_buffer.h"
#include "tests/support/fallback_palette.h"
#include "tests/support/dib_section.h"
#include "tests/support/gif_builder.h"
#include "tests/support/import_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/platform_testing.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

const int32_t kUntouched = 0x5A5A5A5A;

std::string WriteTestFile(const char* name, const Bytes& bytes) {
    std::string path = std::string("import_test_") + name + ".gif";
    EXPECT_TRUE(WriteBytesToFile(path, bytes)) << "cannot write " << path;
    return path;
}

struct Imported {
    FilterStatus status;
    ImportResult record;
};

Imported Import(const std::string& path, uint32_t hostValue = 1) {
    Bytes source = SourceFor(path);
    Imported imported = {};
    imported.record = {reinterpret_cast<HMETAFILE>(0x7777),
                       kUntouched,
                       kUntouched,
                       kUntouched,
                       kUntouched,
                       kUntouched};
    imported.status = LoadedFilter().importGR(
        hostValue, reinterpret_cast<const ImportSource*>(source.data()), &imported.record, 0);
    return imported;
}

void ExpectUntouched(const ImportResult& record) {
    EXPECT_EQ(record.metafile, reinterpret_cast<HMETAFILE>(0x7777));
    EXPECT_EQ(record.left, kUntouched);
    EXPECT_EQ(record.width, kUntouched);
    EXPECT_EQ(record.resolution, kUntouched);
}

// A 32 x 20 picture of varied colours, with the fallback palette in use.
Bytes Picture32x20() {
    Bytes indices(32 * 20);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = uint8_t((i * 37 + i / 32) % 256);
    Bytes bytes;
    PutHeader(bytes, 32, 20, 0);
    PutImageDescriptor(bytes, 0, 0, 32, 20, 0);
    bytes.push_back(8);
    PutSubBlocks(bytes, LzwEncode(indices, 8));
    bytes.push_back(0x3B);
    return bytes;
}

// The picture ConvertBufToBmp gives, as laid out in its DIB section.
Bytes ConvertedPixels(const Bytes& gif, int32_t* width, int32_t* height) {
    BmpResult bmp = {};
    EXPECT_EQ(LoadedFilter().convertBufToBmp(&bmp, gif.data(), uint32_t(gif.size())), FLT_OK);
    DIBSECTION section = {};
    GetObjectA(bmp.bitmap, sizeof(section), &section);
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    Bytes pixels(bits, bits + size_t(section.dsBm.bmWidthBytes) * size_t(bmp.height));
    *width = bmp.width;
    *height = bmp.height;
    ReleaseHostBitmap(bmp.bitmap);
    return pixels;
}

// The metafile played onto a white top-down DIB section of width x height, as laid out
// in that section.
Bytes PlayedBack(HMETAFILE metafile, int32_t width, int32_t height) {
    uint8_t* bits = nullptr;
    HBITMAP target = MakeDib(width, -height, &bits);
    EXPECT_NE(target, nullptr);
    if (!target)
        return Bytes();
    const size_t size = DibStride(width) * size_t(height);
    std::memset(bits, 0xFF, size);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, target);
    EXPECT_TRUE(PlayMetaFile(dc, metafile));
    Bytes played(bits, bits + size);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(target);
    return played;
}

// A screen of width x height whose one frame covers it, with varied indices.
Bytes FullFrameGif(uint32_t width, uint32_t height) {
    Bytes indices(size_t(width) * height);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = uint8_t((i * 11 + i / 97) % 16);
    return MakeSimpleGif(width, height, indices, 4);
}

// What the observer saw during one import.
struct InsideImport {
    std::string path;
    int baseCount;
    int countAtBitmap;   // when the conversion creates its DIB section
    int countAtMetafile; // when the recording starts
    int writableDuringImport;
};
InsideImport g_inside;

void WatchImport(const char* call) {
    if (std::strcmp(call, "CreateDIBSection") == 0 && g_inside.countAtBitmap < 0)
        g_inside.countAtBitmap = CursorDisplayCount() - g_inside.baseCount;
    if (std::strcmp(call, "CreateMetaFileA") == 0 && g_inside.countAtMetafile < 0) {
        g_inside.countAtMetafile = CursorDisplayCount() - g_inside.baseCount;
        g_inside.writableDuringImport = CanOpenForWriting(g_inside.path);
    }
}

#ifndef _WIN32
int g_heapAllocations = 0;

void CountHeapAllocations(const char* call) {
    if (std::strcmp(call, "HeapAlloc") == 0)
        g_heapAllocations++;
}
#endif

typedef ModuleTest ImportGRTest;

TEST_F(ImportGRTest, MetafileRecordsTheConvertedPictureAndPlaysItBack) {
    Bytes gif = Picture32x20();
    std::string path = WriteTestFile("picture", gif);
    Imported imported = Import(path);
    ASSERT_EQ(imported.status, FLT_OK);
    EXPECT_EQ(imported.record.left, 0);
    EXPECT_EQ(imported.record.top, 0);
    EXPECT_EQ(imported.record.width, 32);
    EXPECT_EQ(imported.record.height, 20);
    EXPECT_EQ(imported.record.resolution, 96);
    ASSERT_NE(imported.record.metafile, nullptr);

    // Record by record: stretch mode, the 256-colour palette, origin, extent, one
    // transfer of the whole converted bitmap (bottom-up), the default palette again.
    ImportRecording expected = {};
    expected.width = 32;
    expected.height = 20;
    expected.topDown = true;
    expected.withPalette = true;
    int32_t width = 0, height = 0;
    expected.sourcePixels = ConvertedPixels(gif, &width, &height);
    // The fallback palette's 256 colours.
    for (int i = 0; i < 256; i++)
        expected.palette.push_back(PALETTEENTRY{
            kFallbackPalette[3 * i], kFallbackPalette[3 * i + 1], kFallbackPalette[3 * i + 2], 0});
    Bytes bytes = MetafileBytes(imported.record.metafile);
    ExpectImportRecords(expected, bytes);

    // Played back onto a white bitmap, it gives exactly the converted pixels.
    const Bytes played = PlayedBack(imported.record.metafile, 32, 20);
    ASSERT_EQ(played.size(), expected.sourcePixels.size());
    for (int32_t y = 0; y < 20; y++) {
        SCOPED_TRACE(y);
        const uint8_t* got = played.data() + size_t(y) * DibStride(32);
        const uint8_t* want = expected.sourcePixels.data() + size_t(y) * DibStride(32);
        EXPECT_EQ(std::memcmp(got, want, 32 * 3), 0);
    }
    ReleaseHostMetafile(imported.record.metafile);
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, ReportsTheGrownCanvas) {
    Bytes gif;
    PutHeader(gif, 10, 10, 0x81);
    PutColourTable(gif, 4);
    PutImageDescriptor(gif, 8, 4, 5, 9, 0);
    gif.push_back(2);
    PutSubBlocks(gif, LzwEncode(Bytes(45, 2), 2));
    gif.push_back(0x3B);
    std::string path = WriteTestFile("grown", gif);
    Imported imported = Import(path);
    ASSERT_EQ(imported.status, FLT_OK);
    EXPECT_EQ(imported.record.width, 13);
    EXPECT_EQ(imported.record.height, 13);
    ReleaseHostMetafile(imported.record.metafile);
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, FailuresLeaveTheRecordUntouched) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes header;
    PutHeader(header, 4, 4, 0);
    Bytes noImage = header;
    noImage.push_back(0x3B); // 14 bytes: reaches the conversion, which finds no image
    Bytes cut = MakeSimpleGif(4, 4, Bytes(16, 1), 2);
    cut.pop_back();
    Bytes outside;
    PutHeader(outside, 4, 4, 0); // no colour table anywhere, yet a 4-colour frame index
    const Case cases[] = {
        {"13 bytes", header},
        {"no image", noImage},
        {"not a GIF", Bytes(200, 'n')},
        {"no trailer", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WriteTestFile("failure", c.bytes);
        Imported imported = Import(path);
        EXPECT_EQ(imported.status, FLT_ERR_ARGS) << "conversion failures all read as ARGS";
        ExpectUntouched(imported.record);
        EXPECT_TRUE(CanOpenForWriting(path)) << "the file is closed again";
        std::remove(path.c_str());
    }
}

TEST_F(ImportGRTest, PicturesAMetafileCannotHoldAreFailedConversions) {
    // Metafile records carry extents in 16 signed bits: 32767 pixels a side at most.
    Bytes grown;
    PutHeader(grown, 4, 4, 0x81);
    PutColourTable(grown, 4);
    PutImageDescriptor(grown, 2, 40000, 1, 1, 0); // grows the canvas to 4 x 40001
    grown.push_back(2);
    PutSubBlocks(grown, LzwEncode(Bytes(1, 3), 2));
    grown.push_back(0x3B);
    struct Case {
        const char* what;
        Bytes gif;
    };
    const Case cases[] = {
        {"32768 x 1", FullFrameGif(32768, 1)},
        {"1 x 32768", FullFrameGif(1, 32768)},
        {"a frame that grows the canvas to 4 x 40001", grown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The conversion itself succeeds: a bitmap can be that large.
        BmpResult bmp = {};
        ASSERT_EQ(LoadedFilter().convertBufToBmp(&bmp, c.gif.data(), uint32_t(c.gif.size())),
                  FLT_OK);
        ReleaseHostBitmap(bmp.bitmap);

        const int64_t blocks = LiveModuleHeapBlocks(), gdi = LiveModuleGdiObjects();
        std::string path = WriteTestFile("too_large_for_a_metafile", c.gif);
        Imported imported = Import(path);
        EXPECT_EQ(imported.status, FLT_ERR_ARGS);
        ExpectUntouched(imported.record);
        EXPECT_EQ(imported.record.height, kUntouched);
        EXPECT_EQ(LiveModuleHeapBlocks(), blocks);
        EXPECT_EQ(LiveModuleGdiObjects(), gdi);
        EXPECT_TRUE(CanOpenForWriting(path)) << "the file is closed again";
        std::remove(path.c_str());
    }

    // The widest picture a metafile holds is imported and plays back exactly.
    const Bytes widest = FullFrameGif(32767, 1);
    std::string path = WriteTestFile("widest", widest);
    Imported imported = Import(path);
    ASSERT_EQ(imported.status, FLT_OK);
    EXPECT_EQ(imported.record.width, 32767);
    EXPECT_EQ(imported.record.height, 1);
    int32_t width = 0, height = 0;
    const Bytes converted = ConvertedPixels(widest, &width, &height);
    const Bytes played = PlayedBack(imported.record.metafile, 32767, 1);
    ASSERT_EQ(played.size(), converted.size());
    EXPECT_EQ(std::memcmp(played.data(), converted.data(), 32767 * 3), 0);
    ReleaseHostMetafile(imported.record.metafile);
    std::remove(path.c_str());
}

// A sparse file of 4 GiB and a few bytes whose start is a whole GIF: a size asked for
// without its high 32 bits would pass for those few bytes.
bool WriteFileOfFourGigabytesAnd(const std::string& path, const Bytes& start) {
    const uint64_t size = (uint64_t(1) << 32) + start.size();
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Setting the end extends the file without writing its bytes.
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    const bool ok = WriteFile(file, start.data(), DWORD(start.size()), &written, nullptr) &&
                    written == start.size() && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
                    SetEndOfFile(file);
    CloseHandle(file);
    return ok;
#else
    return WriteBytesToFile(path, start) && truncate(path.c_str(), off_t(size)) == 0;
#endif
}

TEST_F(ImportGRTest, AFileOfFourGigabytesOrMoreIsTooLargeToBuffer) {
    const Bytes gif = MakeSimpleGif(5, 3, Bytes(15, 1), 2);
    const std::string path = "import_test_four_gigabytes.gif";
    if (!WriteFileOfFourGigabytesAnd(path, gif)) {
        std::remove(path.c_str());
        GTEST_SKIP() << "no sparse file of 4 GiB can be made here";
    }
    const int64_t blocks = LiveModuleHeapBlocks();
#ifndef _WIN32
    g_heapAllocations = 0;
    PlatformSetCallObserver(CountHeapAllocations);
#endif
    Imported imported = Import(path);
#ifndef _WIN32
    PlatformSetCallObserver(nullptr);
    EXPECT_EQ(g_heapAllocations, 0) << "nothing is allocated for such a file";
#endif
    EXPECT_EQ(imported.status, FLT_ERR_MEMORY);
    ExpectUntouched(imported.record);
    EXPECT_EQ(LiveModuleHeapBlocks(), blocks);
    EXPECT_TRUE(CanOpenForWriting(path)) << "the file is closed again";
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, RefusedArguments) {
    std::string path = WriteTestFile("arguments", Picture32x20());
    Imported zeroHostValue = Import(path, 0);
    EXPECT_EQ(zeroHostValue.status, FLT_ERR_ARGS);
    ExpectUntouched(zeroHostValue.record);

    Imported missing = Import("import_test_no_such_file.gif");
    EXPECT_EQ(missing.status, FLT_ERR_ARGS);
    ExpectUntouched(missing.record);

    Bytes source = SourceFor(path);
    ImportResult record = {};
    EXPECT_EQ(LoadedFilter().importGR(1, nullptr, &record, 0), FLT_ERR_ARGS);
    EXPECT_EQ(LoadedFilter().importGR(1, reinterpret_cast<const ImportSource*>(source.data()),
                                      nullptr, 0),
              FLT_ERR_ARGS);
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, TheFileIsReadOnlySharedDuringTheImportAndTheCursorIsShownOnce) {
    std::string path = WriteTestFile("sharing", Picture32x20());
    g_inside = {path, CursorDisplayCount(), -1, -1, -1};
    ObserveModuleCalls(WatchImport);
    Imported imported = Import(path);
    ObserveModuleCalls(nullptr);
    ASSERT_EQ(imported.status, FLT_OK);
    EXPECT_EQ(g_inside.writableDuringImport, 0) << "nobody may write while it is read";
    // The import raises the display count once for the whole call; the conversion and
    // the recording inside it make no cursor calls of their own.
    EXPECT_EQ(g_inside.countAtBitmap, 1);
    EXPECT_EQ(g_inside.countAtMetafile, 1);
    EXPECT_TRUE(CanOpenForWriting(path));
    ReleaseHostMetafile(imported.record.metafile);
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, AResultRecordThatCannotBeWrittenIsAFault) {
    std::string path = WriteTestFile("fault", Picture32x20());
    EdgeBuffer edge = MapEdgeBuffer(0); // the record lies in the no-access page
    ASSERT_NE(edge.bytes, nullptr);
    Bytes source = SourceFor(path);
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(LoadedFilter().importGR(1, reinterpret_cast<const ImportSource*>(source.data()),
                                          reinterpret_cast<ImportResult*>(edge.bytes), 0),
                  FLT_ERR_FAULT);
    }
    EXPECT_TRUE(CanOpenForWriting(path));
    UnmapEdgeBuffer(&edge);
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, ARecordWhoseHandleCannotBeWrittenKeepsNoMetafile) {
    // The record starts in a read-only page: every field after the handle can be
    // written, so the failure comes only once the metafile is made.
    EdgeBuffer page = MapBufferAfterReadOnlyPage(sizeof(ImportResult));
    ASSERT_NE(page.bytes, nullptr);
    ImportResult* record =
        reinterpret_cast<ImportResult*>(page.bytes - offsetof(ImportResult, left));
    std::string path = WriteTestFile("unwritable_handle", Picture32x20());
    Bytes source = SourceFor(path);
    const LiveObjects before = LiveModuleObjects();
    for (int i = 0; i < 50; i++) {
        ASSERT_EQ(LoadedFilter().importGR(1, reinterpret_cast<const ImportSource*>(source.data()),
                                          record, 0),
                  FLT_ERR_FAULT);
    }
    const LiveObjects after = LiveModuleObjects();
    EXPECT_EQ(after.metafiles, before.metafiles) << "the metafile the record could not take";
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(record->metafile, nullptr);
    EXPECT_EQ(record->left, 0);
    EXPECT_EQ(record->top, 0);
    EXPECT_EQ(record->width, 32);
    EXPECT_EQ(record->height, 20);
    EXPECT_EQ(record->resolution, 96);
    EXPECT_TRUE(CanOpenForWriting(path));
    UnmapEdgeBuffer(&page);
    std::remove(path.c_str());
}

// Paths that name something other than a regular file, made for the test where this
// target has such a thing. A read of one could wait for ever or never end, and its
// size says nothing: the import refuses it before reading, as a file it cannot read.
// A path that names nothing stays a file that cannot be opened.
struct NotAFile {
    const char* what;
    std::string path;
    FilterStatus status;
};

#ifdef _WIN32
// A console of the process's own, for CONIN$ to open: under ctest there is none.
struct OwnConsole {
    bool made = false;
    bool available = false;
    OwnConsole() {
        HANDLE input = CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (input != INVALID_HANDLE_VALUE) {
            CloseHandle(input);
            available = true;
            return;
        }
        FreeConsole();
        made = available = AllocConsole() != 0;
    }
    ~OwnConsole() {
        if (made)
            FreeConsole();
    }
};
#endif

TEST_F(ImportGRTest, APathThatNamesNoRegularFileIsRefusedAtOnce) {
    std::vector<NotAFile> cases;
    const std::string directory = "import_test_directory";
#ifdef _WIN32
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string pipeName =
        "\\\\.\\pipe\\gifimport_import_test_" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4, 512,
                                   512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OwnConsole console;
    cases.push_back({"a folder", directory, FLT_ERR_READ});
    cases.push_back({"the null device", "NUL", FLT_ERR_READ});
    cases.push_back({"a named pipe", pipeName, FLT_ERR_READ});
    if (console.available)
        cases.push_back({"the console", "CONIN$", FLT_ERR_READ});
    else
        std::printf("no console can be had here: CONIN$ is not tried\n");
#else
    ASSERT_TRUE(mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST);
    const std::string fifo = "import_test_fifo", socketPath = "import_test_socket";
    std::remove(fifo.c_str());
    std::remove(socketPath.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << "no FIFO can be made here";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // No writer: an open that waited for one would never return.
    cases.push_back({"a FIFO", fifo, FLT_ERR_READ});
    cases.push_back({"a character device that never ends", "/dev/zero", FLT_ERR_READ});
    cases.push_back({"a folder", directory, FLT_ERR_READ});
    cases.push_back({"a listening socket", socketPath, FLT_ERR_READ});
#endif
    cases.push_back({"nothing", "import_test_nothing_here.gif", FLT_ERR_ARGS});
    cases.push_back(
        {"nothing in a folder that is not there", "import_test_no_folder/a.gif", FLT_ERR_ARGS});
    for (const NotAFile& c : cases) {
        SCOPED_TRACE(c.what);
        Imported imported = Import(c.path);
        EXPECT_EQ(imported.status, c.status);
        ExpectUntouched(imported.record);
    }
#ifdef _WIN32
    CloseHandle(pipe);
    RemoveDirectoryA(directory.c_str());
#else
    close(listener);
    std::remove(socketPath.c_str());
    std::remove(fifo.c_str());
    rmdir(directory.c_str());
#endif
}

#ifndef _WIN32
// Platform calls made to fail on purpose, natively: every call that one good import
// makes, one at a time, and the status, record and live objects each failure gives. The
// calls come from the recording of that import, so a call the import starts to make
// has no row and fails the test until it gets one; a row whose call the import no
// longer makes fails it too.
TEST_F(ImportGRTest, PlatformFailures) {
    struct Case {
        const char* call;
        uint32_t skip;
        FilterStatus status;
        bool fieldsWritten;        // left .. resolution written
        int64_t objectsLeft;       // graphics objects a failed deletion leaves alive
        int64_t filesLeft;         // file handles a failed close leaves open
        bool metafileNull = false; // the record's metafile is set to null, not untouched
    };
    const Case cases[] = {
        {"LoadCursorA", 0, FLT_OK, true, 0, 0}, // the import's wait cursor
        {"CreateFileA", 0, FLT_ERR_ARGS, false, 0, 0},
        {"GetFileType", 0, FLT_ERR_READ, false, 0, 0}, // read only what is a disk file
        {"GetFileSize", 0, FLT_ERR_ARGS, false, 0, 0},
        {"HeapAlloc", 0, FLT_ERR_MEMORY, false, 0, 0}, // the file buffer
        {"ReadFile", 0, FLT_ERR_READ, false, 0, 0},
        // The recording and the conversion show no wait cursor of their own: every call
        // the import makes has its row, so a second LoadCursorA would fail the test.
        // The conversion's failures all reach the host as a failed conversion.
        {"HeapAlloc", 1, FLT_ERR_ARGS, false, 0, 0}, // the frame record
        {"HeapAlloc", 2, FLT_ERR_ARGS, false, 0, 0}, // the fallback palette
        {"HeapAlloc", 3, FLT_ERR_ARGS, false, 0, 0}, // the bitmap description
        {"CreateDIBSection", 0, FLT_ERR_ARGS, false, 0, 0},
        {"CreateDIBSection.pixels", 0, FLT_ERR_ARGS, false, 0, 0},
        {"HeapAlloc", 4, FLT_ERR_ARGS, false, 0, 0}, // the index buffer
        {"CreateMetaFileA", 0, FLT_ERR_ARGS, true, 0, 0},
        {"CreateCompatibleDC", 0, FLT_ERR_MEMORY, true, 0, 0},
        {"SelectObject", 0, FLT_ERR_MEMORY, true, 0, 0}, // the bitmap into the memory DC
        // Records that only help a reader: the picture is recorded without them.
        {"SetStretchBltMode", 0, FLT_OK, true, 0, 0},
        {"HeapAlloc", 5, FLT_OK, true, 0, 0}, // the metafile palette's entries
        {"CreatePalette", 0, FLT_OK, true, 0, 0},
        {"SelectPalette", 0, FLT_OK, true, 0, 0},
        {"RealizePalette", 0, FLT_OK, true, 0, 0},
        {"SetWindowOrgEx", 0, FLT_OK, true, 0, 0},
        {"SetWindowExtEx", 0, FLT_OK, true, 0, 0},
        {"BitBlt", 0, FLT_ERR_MEMORY, true, 0, 0}, // the picture could not be recorded
        {"GetStockObject", 0, FLT_OK, true, 0, 0},
        {"SelectPalette", 1, FLT_OK, true, 0, 0}, // the default palette back
        {"DeleteObject", 0, FLT_OK, true, 1, 0},  // the metafile palette stays
        {"CloseMetaFile", 0, FLT_ERR_MEMORY, true, 0, 0, true},
        {"SelectObject", 1, FLT_OK, true, 0, 0}, // the memory DC's own bitmap back
        {"DeleteDC", 0, FLT_OK, true, 1, 0},
        {"DeleteObject", 1, FLT_OK, true, 1, 0}, // the converted bitmap stays
        {"CloseHandle", 0, FLT_OK, true, 0, 1},
    };
    const Bytes gif = Picture32x20();
    std::string path = WriteTestFile("hooks", gif);
    int32_t width = 0, height = 0;
    const Bytes converted = ConvertedPixels(gif, &width, &height);

    StartRecordingPlatformCalls();
    Imported good = Import(path);
    const std::vector<PlatformCall> made = StopRecordingPlatformCalls();
    ASSERT_EQ(good.status, FLT_OK);
    ReleaseHostMetafile(good.record.metafile);
    ExpectEveryCallHasOneCase(made, cases);

    for (const PlatformCall& call : made) {
        SCOPED_TRACE(PlatformCallName(call));
        const Case* c = FindCase(cases, call);
        if (!c)
            continue;
        const LiveObjects before = LiveModuleObjects();
        PlatformFailCall(c->call, c->skip);
        Imported imported = Import(path);
        EXPECT_EQ(PlatformClearFailures(), 0) << "the call was not made";
        EXPECT_EQ(imported.status, c->status);
        EXPECT_EQ(imported.record.width, c->fieldsWritten ? 32 : kUntouched);
        EXPECT_EQ(imported.record.resolution, c->fieldsWritten ? 96 : kUntouched);
        if (imported.status == FLT_OK) {
            // Whatever record is missing, the metafile draws the picture.
            EXPECT_EQ(PlayedBack(imported.record.metafile, 32, 20), converted);
            ReleaseHostMetafile(imported.record.metafile);
        } else {
            EXPECT_EQ(imported.record.metafile,
                      c->metafileNull ? nullptr : reinterpret_cast<HMETAFILE>(0x7777));
        }
        const LiveObjects after = LiveModuleObjects();
        EXPECT_EQ(after.files, before.files + c->filesLeft);
        EXPECT_EQ(after.gdiObjects, before.gdiObjects + c->objectsLeft);
        // What a failed deletion or close left alive (checked above) is not the
        // import's leak: the fixture's check at the end takes it as found. Working
        // memory and everything else stays checked.
        live.bitmaps += after.bitmaps - before.bitmaps;
        live.palettes += after.palettes - before.palettes;
        live.memoryDcs += after.memoryDcs - before.memoryDcs;
        live.metafileDcs += after.metafileDcs - before.metafileDcs;
        live.metafiles += after.metafiles - before.metafiles;
        live.gdiObjects += after.gdiObjects - before.gdiObjects;
        live.files += after.files - before.files;
    }
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, TheAddressSpaceOfA32BitProcessBoundsTheImport) {
    // A 1000 x 1000 canvas: 3 MB of pixels, and as much again in the metafile.
    const Bytes gif = FullFrameGif(1000, 1000);
    std::string path = WriteTestFile("budget", gif);
    struct Case {
        const char* what;
        uint64_t room; // bytes of address space left for the import
        FilterStatus status;
        bool fieldsWritten;
    };
    const uint64_t kPixels = 3000000;
    const Case cases[] = {
        {"no room for the canvas", kPixels / 2, FLT_ERR_ARGS, false},
        {"room for the canvas, not for the metafile", kPixels + (1u << 20), FLT_ERR_MEMORY, true},
        {"room for both", 3 * kPixels, FLT_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LiveObjects before = LiveModuleObjects();
        const uint64_t previous = PlatformSetAddressBudget(PlatformAddressSpaceInUse() + c.room);
        Imported imported = Import(path);
        PlatformSetAddressBudget(previous);
        EXPECT_EQ(imported.status, c.status);
        EXPECT_EQ(imported.record.width, c.fieldsWritten ? 1000 : kUntouched);
        if (imported.status == FLT_OK) {
            ASSERT_NE(imported.record.metafile, nullptr);
            ReleaseHostMetafile(imported.record.metafile);
        } else {
            EXPECT_EQ(imported.record.metafile, reinterpret_cast<HMETAFILE>(0x7777));
        }
        EXPECT_EQ(LiveObjectsChange(before, LiveModuleObjects()), "");
    }
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, WithoutAPaletteTheMetafileHasNoPaletteRecords) {
    std::string path = WriteTestFile("nopalette", Picture32x20());
    PlatformFailCall("CreatePalette", 0);
    Imported imported = Import(path);
    EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
    ASSERT_EQ(imported.status, FLT_OK);
    WmfHeader header;
    std::vector<WmfRecord> records;
    ASSERT_TRUE(ReadWmf(MetafileBytes(imported.record.metafile), &header, &records));
    EXPECT_EQ(RecordFunctions(records),
              (std::vector<uint16_t>{META_SETSTRETCHBLTMODE, META_SETWINDOWORG, META_SETWINDOWEXT,
                                     META_DIBBITBLT, 0}));
    ReleaseHostMetafile(imported.record.metafile);
    std::remove(path.c_str());
}

TEST_F(ImportGRTest, AMetafileThatCannotBeClosedIsMemory) {
    std::string path = WriteTestFile("noclose", Picture32x20());
    PlatformFailCall("CloseMetaFile", 0);
    Imported imported = Import(path);
    EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
    EXPECT_EQ(imported.status, FLT_ERR_MEMORY);
    EXPECT_EQ(imported.record.metafile, nullptr);
    EXPECT_EQ(imported.record.width, 32);
    std::remove(path.c_str());
}
#endif

} // namespace
