// Under Wine: the GDI counter, installed into a probe module of our own whose exports
// each make or release one object, and into the filter module itself.
#include "tests/support/gdi_counter.h"

#include <gtest/gtest.h>

namespace {

// Creators are called through this one type although the exports return HBITMAP, HPALETTE or HDC,
// so a single table can drive different kinds of object.
typedef HGDIOBJ (*CreateFn)();
typedef BOOL (*DeleteFn)(HGDIOBJ);

// Entry points into the probe DLL, usable only while the suite keeps it loaded.
struct Probe {
    HMODULE module;
    CreateFn createDibSection;
    CreateFn createPalette;
    DeleteFn deleteObject;
    CreateFn createCompatibleDc;
    DeleteFn deleteDc;
    CreateFn createMetaFile;
    HMETAFILE (*closeMetaFile)(HDC);
    BOOL (*deleteMetaFile)(HMETAFILE);
};

// The target type is taken from the pointer passed in, so the cast follows each field's
// declaration and the compiler cannot check it against the export. A missing export ends only this
// function; SetUp runs on, but googletest then skips the test body because a fatal failure was
// recorded.
template <typename Fn> void Resolve(HMODULE module, const char* name, Fn* fn) {
    *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(*fn, nullptr) << name;
}

class GdiCounterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        probe.module = LoadLibraryA("gdi_probe.dll");
        // When the DLL does not load, installed stays -1 and SetUp fails each test on the null
        // module.
        if (probe.module)
            installed = InstallGdiCounter(probe.module);
    }
    static void TearDownTestSuite() {
        if (probe.module)
            FreeLibrary(probe.module);
    }
    void SetUp() override {
        ASSERT_NE(probe.module, nullptr);
        Resolve(probe.module, "ProbeCreateDibSection", &probe.createDibSection);
        Resolve(probe.module, "ProbeCreatePalette", &probe.createPalette);
        Resolve(probe.module, "ProbeDeleteObject", &probe.deleteObject);
        Resolve(probe.module, "ProbeCreateCompatibleDc", &probe.createCompatibleDc);
        Resolve(probe.module, "ProbeDeleteDc", &probe.deleteDc);
        Resolve(probe.module, "ProbeCreateMetaFile", &probe.createMetaFile);
        Resolve(probe.module, "ProbeCloseMetaFile", &probe.closeMetaFile);
        Resolve(probe.module, "ProbeDeleteMetaFile", &probe.deleteMetaFile);
        // The baseline is read anew for each test, so the checks compare differences and an object
        // left by an earlier test does not upset later ones.
        live = LiveGdiObjectsOfModule();
    }
    static Probe probe;
    static int installed;
    int64_t live = 0;
};

Probe GdiCounterTest::probe;
int GdiCounterTest::installed = -1;

TEST_F(GdiCounterTest, CountsEveryImportOnce) {
    EXPECT_EQ(installed, 8) << "the probe imports all eight calls";
    // Installing again reports the same eight, and the single object made next must still move the
    // count by exactly one.
    EXPECT_EQ(InstallGdiCounter(probe.module), 8) << "a second install";
    // Were the wrappers wrapped in themselves, this would not return.
    HGDIOBJ bitmap = probe.createDibSection();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(LiveGdiObjectsOfModule(), live + 1);
    EXPECT_TRUE(probe.deleteObject(bitmap));
    EXPECT_EQ(LiveGdiObjectsOfModule(), live);
}

TEST_F(GdiCounterTest, ObjectsCountFromCreationToDeletion) {
    // Metafiles are missing here because closing one turns a device context into another handle,
    // which this create and release shape cannot express.
    struct Pair {
        const char* name;
        CreateFn create;
        DeleteFn release;
    };
    const Pair pairs[] = {
        {"DIB section", probe.createDibSection, probe.deleteObject},
        {"palette", probe.createPalette, probe.deleteObject},
        {"memory device context", probe.createCompatibleDc, probe.deleteDc},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        HGDIOBJ first = pair.create();
        HGDIOBJ second = pair.create();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Two objects alive together show a real tally: it goes live + 2, live + 1, live as they
        // are released one by one.
        EXPECT_EQ(LiveGdiObjectsOfModule(), live + 2);
        EXPECT_TRUE(pair.release(first));
        EXPECT_EQ(LiveGdiObjectsOfModule(), live + 1);
        EXPECT_TRUE(pair.release(second));
        EXPECT_EQ(LiveGdiObjectsOfModule(), live);
    }
}

TEST_F(GdiCounterTest, AMetafileReplacesItsDeviceContextWhenClosed) {
    HDC dc = static_cast<HDC>(probe.createMetaFile());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(LiveGdiObjectsOfModule(), live + 1);
    HMETAFILE metafile = probe.closeMetaFile(dc);
    ASSERT_NE(metafile, nullptr);
    // Closing takes the device context off the count and adds the metafile, so the sum stays at
    // live + 1 until the metafile is deleted.
    EXPECT_EQ(LiveGdiObjectsOfModule(), live + 1);
    EXPECT_TRUE(probe.deleteMetaFile(metafile));
    EXPECT_EQ(LiveGdiObjectsOfModule(), live);
}

TEST_F(GdiCounterTest, AHandedOverObjectLeavesTheCount) {
    HGDIOBJ bitmap = probe.createDibSection();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(LiveGdiObjectsOfModule(), live + 1) << "not deleted: a leak";
    // Forgetting only drops the object from the count. The bitmap still exists, so the test has to
    // delete it itself.
    ForgetGdiObject(bitmap);
    EXPECT_EQ(LiveGdiObjectsOfModule(), live);
    // The test program's own calls are not counted, neither here nor on creation.
    EXPECT_TRUE(DeleteObject(bitmap));
    LOGPALETTE one = {0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE host = CreatePalette(&one);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(LiveGdiObjectsOfModule(), live);
    // This deletion does pass through the probe's import, but the palette was never counted;
    // lowering the count regardless would give live - 1.
    EXPECT_TRUE(probe.deleteObject(host));
    EXPECT_EQ(LiveGdiObjectsOfModule(), live) << "a host object deleted by the module";
}

TEST(GdiCounter, InstallsIntoTheFilterModule) {
    HMODULE filter = LoadLibraryA("gifimport.dll");
    ASSERT_NE(filter, nullptr);
    int64_t live = LiveGdiObjectsOfModule();
    // Unlike for the probe, the number of imports found is left open here; zero or more means the
    // install did not fail.
    EXPECT_GE(InstallGdiCounter(filter), 0);
    EXPECT_EQ(LiveGdiObjectsOfModule(), live);
    FreeLibrary(filter);
    EXPECT_EQ(InstallGdiCounter(nullptr), -1);
}

} // namespace
