// Failure hooks of our platform layer (native only): each call made to fail gives what
// the real call gives on failure, changes nothing, and the next call succeeds again.
#ifndef _WIN32

#include "tests/support/platform_api.h"
#include "tests/support/wmf_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Makes named platform calls fail on demand and checks the result, the last error for some of
// them, and that nothing else changed. Five functions, one per kind of object, arm a failure
// immediately before the call meant to take it, then mostly repeat that call to see it work. The
// first test runs them from a table, checking after each that no failure is still armed and that
// the live object counts are back where they began. The second test fails one call in a metafile
// recording and compares the records that remain.
class FailureHooks : public PlatformTest {};

const char kFile[] = "platform_tests_failure_hooks.bin";

// Opens with OPEN_EXISTING, so the test must have written the file first. Read sharing lets no
// second handle write to it.
HANDLE OpenTestFile() {
    return CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// LOGPALETTE already contains one palette entry, so a record of its plain size is enough for a
// palette of one colour. The zeroed entry makes that colour black.
HPALETTE MakePalette() {
    uint8_t record[sizeof(LOGPALETTE)] = {};
    LOGPALETTE* logical = reinterpret_cast<LOGPALETTE*>(record);
    logical->palVersion = 0x300;
    logical->palNumEntries = 1;
    return CreatePalette(logical);
}

// A memory device context holding a 2 x 2 DIB section of white pixels.
struct Canvas {
    HBITMAP bitmap;
    // Points into the pixels of the bitmap, so it is valid only until the bitmap is deleted.
    uint8_t* bits;
    HDC dc;
    // The bitmap the new device context came with. It has to be selected again before ours can be
    // deleted.
    HGDIOBJ stock;
};

Canvas MakeCanvas() {
    Canvas canvas = {};
    canvas.bitmap = MakeDib(2, -2, &canvas.bits);
    canvas.dc = CreateCompatibleDC(nullptr);
    canvas.stock = SelectObject(canvas.dc, canvas.bitmap);
    // Two rows of the full stride, so any padding bytes are filled along with the pixels.
    std::memset(canvas.bits, 0xFF, DibStride(2) * 2);
    return canvas;
}

// The order matters: GDI does not delete a bitmap that is still selected into a device context, so
// the stock one goes back in first.
void FreeCanvas(const Canvas& canvas) {
    SelectObject(canvas.dc, canvas.stock);
    DeleteDC(canvas.dc);
    DeleteObject(canvas.bitmap);
}

// Records a single change of the stretch mode. MetafileCalls later reads that mode to tell whether
// the metafile was played.
HMETAFILE MakeMetafile() {
    HDC dc = CreateMetaFileA(nullptr);
    SetStretchBltMode(dc, COLORONCOLOR);
    return CloseMetaFile(dc);
}

// With a skip of 0 the very next call of that name fails. A skip of 1 lets one such call through
// and fails the second.
void FailNext(const char* call) {
    PlatformFailCall(call, 0);
}

void FileCalls() {
    const LiveObjects start = SnapshotLiveObjects();
    FailNext("CreateFileA");
    SetLastError(NO_ERROR);
    EXPECT_EQ(OpenTestFile(), INVALID_HANDLE_VALUE);
    // Which error is set is left open here; the test only asks that the call replaced NO_ERROR.
    EXPECT_NE(GetLastError(), DWORD(NO_ERROR));
    EXPECT_EQ(PlatformLiveFileHandles(), start.files);

    HANDLE file = OpenTestFile();
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FailNext("GetFileType");
    SetLastError(NO_ERROR);
    EXPECT_EQ(GetFileType(file), DWORD(FILE_TYPE_UNKNOWN));
    EXPECT_NE(GetLastError(), DWORD(NO_ERROR));
    EXPECT_EQ(GetFileType(file), DWORD(FILE_TYPE_DISK));

    FailNext("GetFileSize");
    SetLastError(NO_ERROR);
    EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
    EXPECT_NE(GetLastError(), DWORD(NO_ERROR));
    // The size is that of the four characters "GIF8" written by the test that runs this group.
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);

    uint8_t buffer[4] = {};
    // A value no read here can deliver, so the 0 checked below must have been stored by the failed
    // call.
    DWORD got = 77;
    FailNext("ReadFile");
    EXPECT_FALSE(ReadFile(file, buffer, 4, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_NE(GetLastError(), DWORD(NO_ERROR));
    EXPECT_TRUE(ReadFile(file, buffer, 4, &got, nullptr));
    EXPECT_EQ(got, 4u) << "the failed read did not move the file pointer";

    FailNext("CloseHandle");
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // One more than at the start, since the refused close must leave the handle counted and usable
    // for the real close that follows.
    EXPECT_EQ(PlatformLiveFileHandles(), start.files + 1) << "still open";
    EXPECT_TRUE(CloseHandle(file));
}

void BitmapCalls() {
    const LiveObjects start = SnapshotLiveObjects();
    uint8_t sentinel = 0;
    // Starts out pointing at a real byte, so finding null afterwards proves that the failed call
    // cleared the pointer.
    uint8_t* bits = &sentinel;
    FailNext("CreateDIBSection");
    EXPECT_EQ(MakeDib(2, -2, &bits), nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(PlatformLiveBitmaps(), start.bitmaps);

    HBITMAP bitmap = MakeDib(2, -2, &bits);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION section;
    FailNext("GetObjectA");
    // GetObject stands for GetObjectA here, which is why the failure is armed under that name.
    EXPECT_EQ(GetObject(bitmap, sizeof section, &section), 0);
    FailNext("GetObjectType");
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    FailNext("DeleteObject");
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP)) << "still there";
    EXPECT_TRUE(DeleteObject(bitmap));
}

void PaletteCalls() {
    const LiveObjects start = SnapshotLiveObjects();
    FailNext("GetStockObject");
    EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), nullptr);
    FailNext("CreatePalette");
    EXPECT_EQ(MakePalette(), nullptr);
    EXPECT_EQ(PlatformLivePalettes(), start.palettes);

    HPALETTE palette = MakePalette();
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(palette && dc);
    // Fetched only after the armed failure has been used up above. A new device context has this
    // palette selected, so it is the value to expect when SelectPalette fails.
    HGDIOBJ stock = GetStockObject(DEFAULT_PALETTE);
    FailNext("GetPaletteEntries");
    // With no buffer the call normally returns the number of entries, here 1, so 0 can only be the
    // failure.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);
    FailNext("SelectPalette");
    EXPECT_EQ(SelectPalette(dc, palette, TRUE), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), stock) << "selection unchanged";
    FailNext("RealizePalette");
    EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
    FailNext("GetCurrentObject");
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(palette));
}

void DeviceContextCalls() {
    const LiveObjects start = SnapshotLiveObjects();
    FailNext("CreateCompatibleDC");
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(PlatformLiveMemoryDcs(), start.memoryDcs);

    Canvas canvas = MakeCanvas();
    ASSERT_TRUE(canvas.bitmap && canvas.dc);
    FailNext("SelectObject");
    EXPECT_EQ(SelectObject(canvas.dc, canvas.stock), nullptr);
    // FreeCanvas at the end relies on this too: our bitmap is still the selected one and has to be
    // swapped out.
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_BITMAP), canvas.bitmap) << "selection unchanged";
    FailNext("SetStretchBltMode");
    EXPECT_EQ(SetStretchBltMode(canvas.dc, COLORONCOLOR), 0);
    // The call returns the previous mode. BLACKONWHITE is the default, so the failed call above
    // did not store COLORONCOLOR.
    EXPECT_EQ(SetStretchBltMode(canvas.dc, COLORONCOLOR), BLACKONWHITE) << "mode unchanged";
    POINT origin = {77, 77};
    FailNext("SetWindowOrgEx");
    EXPECT_FALSE(SetWindowOrgEx(canvas.dc, 5, 5, &origin));
    EXPECT_EQ(origin.x, 77);
    // Returns the origin that was in force: 0 rather than 5 shows the failed call set nothing,
    // while the 77 above shows it did not write to the caller's point either.
    EXPECT_TRUE(SetWindowOrgEx(canvas.dc, 0, 0, &origin));
    EXPECT_EQ(origin.x, 0) << "origin unchanged";
    FailNext("SetWindowExtEx");
    EXPECT_FALSE(SetWindowExtEx(canvas.dc, 5, 5, nullptr));

    Canvas source = MakeCanvas();
    // Black pixels on a white target, so even a partly executed copy would show in the first byte.
    std::memset(source.bits, 0, DibStride(2) * 2);
    FailNext("BitBlt");
    EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 2, 2, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.bits[0], 0xFF) << "nothing drawn";
    FreeCanvas(source);

    FailNext("DeleteDC");
    EXPECT_FALSE(DeleteDC(canvas.dc));
    EXPECT_EQ(GetObjectType(canvas.dc), DWORD(OBJ_MEMDC)) << "still there";
    FreeCanvas(canvas);
}

void MetafileCalls() {
    const LiveObjects start = SnapshotLiveObjects();
    FailNext("CreateMetaFileA");
    EXPECT_EQ(CreateMetaFileA(nullptr), nullptr);
    EXPECT_EQ(PlatformLiveMetafileDcs(), start.metafileDcs);

    // A recording that cannot be closed is gone all the same, with nothing to delete.
    HDC dc = CreateMetaFileA(nullptr);
    ASSERT_NE(dc, nullptr);
    FailNext("CloseMetaFile");
    EXPECT_EQ(CloseMetaFile(dc), nullptr);
    EXPECT_EQ(PlatformLiveMetafileDcs(), start.metafileDcs);
    EXPECT_EQ(PlatformLiveMetafiles(), start.metafiles);

    HMETAFILE metafile = MakeMetafile();
    ASSERT_NE(metafile, nullptr);
    // Read before GetMetaFileBitsEx is armed, so that the failure is left for the direct call
    // below.
    Bytes bytes = MetafileBytes(metafile);
    FailNext("GetMetaFileBitsEx");
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
    FailNext("SetMetaFileBitsEx");
    EXPECT_EQ(SetMetaFileBitsEx(UINT(bytes.size()), bytes.data()), nullptr);
    // The one metafile is the original; the refused SetMetaFileBitsEx must not have added a
    // second.
    EXPECT_EQ(PlatformLiveMetafiles(), start.metafiles + 1);

    Canvas canvas = MakeCanvas();
    FailNext("PlayMetaFile");
    EXPECT_FALSE(PlayMetaFile(canvas.dc, metafile));
    // Playing the metafile would have left COLORONCOLOR, and this call would return that as the
    // previous mode.
    EXPECT_EQ(SetStretchBltMode(canvas.dc, BLACKONWHITE), BLACKONWHITE) << "nothing played";
    FreeCanvas(canvas);

    FailNext("DeleteMetaFile");
    EXPECT_FALSE(DeleteMetaFile(metafile));
    EXPECT_EQ(PlatformLiveMetafiles(), start.metafiles + 1) << "still there";
    EXPECT_TRUE(DeleteMetaFile(metafile));
}

TEST_F(FailureHooks, EachCallFailsAsTheRealOneDoes) {
    std::FILE* file = std::fopen(kFile, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("GIF8", file);
    std::fclose(file);
    struct Group {
        const char* what;
        // Plain functions of type void, as an ASSERT in them returns from the function; the checks
        // after the call still run.
        void (*calls)();
    };
    static const Group kGroups[] = {
        {"files", FileCalls},         {"bitmaps", BitmapCalls},
        {"palettes", PaletteCalls},   {"device contexts", DeviceContextCalls},
        {"metafiles", MetafileCalls},
    };
    for (const Group& group : kGroups) {
        SCOPED_TRACE(group.what);
        const LiveObjects before = SnapshotLiveObjects();
        group.calls();
        // Also disarms whatever is left, so a failure that was not used cannot hit the next group.
        EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
        EXPECT_EQ(LiveObjectsChange(before, SnapshotLiveObjects()), "") << "objects left behind";
    }
    std::remove(kFile);
}

TEST_F(FailureHooks, AFailedRecordingCallLeavesOnlyItsOwnRecordsOut) {
    struct Case {
        const char* call;
        uint32_t skip;
        std::vector<uint16_t> records;
    };
    // What the unhindered sequence below records, in order. Entries 7 and 8 come from selecting
    // the stock palette at the end, and the last entry from closing the recording.
    const std::vector<uint16_t> kAll = {META_SETSTRETCHBLTMODE, META_CREATEPALETTE,
                                        META_SELECTPALETTE,     META_REALIZEPALETTE,
                                        META_SETWINDOWORG,      META_SETWINDOWEXT,
                                        META_DIBBITBLT,         META_CREATEPALETTE,
                                        META_SELECTPALETTE,     kWmfEnd};
    // Takes positions in kAll, not record types, because META_CREATEPALETTE and META_SELECTPALETTE
    // each occur twice.
    auto without = [&kAll](std::initializer_list<size_t> left) {
        std::vector<uint16_t> records;
        for (size_t i = 0; i < kAll.size(); i++)
            if (std::find(left.begin(), left.end(), i) == left.end())
                records.push_back(kAll[i]);
        return records;
    };
    // A failed SelectPalette loses two records, as the recording creates the palette before
    // selecting it. With a skip of 1 the first selection passes and the last one fails, so 7 and 8
    // go instead of 1 and 2.
    const Case kCases[] = {
        {"SetStretchBltMode", 0, without({0})},
        {"SelectPalette", 0, without({1, 2})},
        {"SelectPalette", 1, without({7, 8})},
        {"RealizePalette", 0, without({3})},
        {"SetWindowOrgEx", 0, without({4})},
        {"SetWindowExtEx", 0, without({5})},
        {"BitBlt", 0, without({6})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.call << " after " << c.skip);
        Canvas source = MakeCanvas();
        HPALETTE palette = MakePalette();
        HDC dc = CreateMetaFileA(nullptr);
        ASSERT_TRUE(source.dc && palette && dc);
        PlatformFailCall(c.call, c.skip);
        // The calls from here to the last SelectPalette must keep the order of kAll. Their results
        // are not looked at, since one of them is meant to fail.
        SetStretchBltMode(dc, COLORONCOLOR);
        SelectPalette(dc, palette, TRUE);
        RealizePalette(dc);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, 2, 2, nullptr);
        BitBlt(dc, 0, 0, 2, 2, source.dc, 0, 0, SRCCOPY);
        SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
        EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
        HMETAFILE metafile = CloseMetaFile(dc);
        ASSERT_NE(metafile, nullptr);
        Bytes bytes = MetafileBytes(metafile);
        WmfHeader header;
        std::vector<WmfRecord> records;
        ASSERT_TRUE(ReadWmf(bytes, &header, &records));
        EXPECT_EQ(RecordFunctions(records), c.records);
        // Each recorded palette creation takes a slot in the object table: two in the full
        // sequence, one when either selection failed.
        EXPECT_EQ(header.objects, std::string(c.call) == "SelectPalette" ? 1 : 2);
        EXPECT_TRUE(DeleteMetaFile(metafile));
        EXPECT_TRUE(DeleteObject(palette));
        FreeCanvas(source);
    }
}

} // namespace

#endif
