// The regression inputs of tests/data/regress (minimised fuzz finds and hostile inputs of
// the same kinds) through the loaded module: every file goes to
// GetImageInfo, ConvertBufToBmp and ImportGR, each gives a status of its contract, the
// three agree on the canvas, and no call leaves working memory, graphics objects or an
// open file behind.
#include "tests/filter/module_test_fixture.h"

#include "tests/support/import_source.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The folder as the test program can open it: under Wine a Unix path is reached through
// the drive that maps the root.
std::string RegressFolder() {
    std::string folder = GIFIMPORT_REGRESS_DIR;
#ifdef _WIN32
    if (!folder.empty() && folder[0] == '/')
        folder = "Z:" + folder;
#endif
    return folder;
}

bool IsNote(const std::string& name) {
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

// The regular files of the folder (notes excepted, sub-folders not entered), by name.
std::vector<std::string> RegressFiles() {
    std::vector<std::string> names;
    const std::string folder = RegressFolder();
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsNote(found.cFileName))
                names.push_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
#else
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            struct stat status;
            std::string path = folder + "/" + entry->d_name;
            if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                !IsNote(entry->d_name))
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
#endif
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

bool OneOf(FilterStatus status, std::initializer_list<FilterStatus> allowed) {
    return std::find(allowed.begin(), allowed.end(), status) != allowed.end();
}

typedef ModuleTest RegressReplayTest;

TEST_F(RegressReplayTest, EveryInputGivesAStatusOfItsContractAndLeavesNothingBehind) {
    const std::vector<std::string> names = RegressFiles();
    ASSERT_FALSE(names.empty()) << "no regression inputs in " << RegressFolder();
    const FilterModule& filter = LoadedFilter();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = RegressFolder() + "/" + name;
        const std::vector<uint8_t> bytes = ReadWhole(path);
        ASSERT_FALSE(bytes.empty());
        const uint32_t size = uint32_t(bytes.size());

        const LiveObjects before = LiveModuleObjects();
        int32_t canvas[2] = {-1, -1};
        int32_t resolution = -1;
        FilterStatus info = filter.getImageInfo(bytes.data(), size, canvas, &resolution);
        EXPECT_TRUE(OneOf(info, {FLT_OK, FLT_ERR_ARGS, FLT_ERR_FORMAT})) << info;
        EXPECT_EQ(LiveObjectsChange(before, LiveModuleObjects()), "")
            << "GetImageInfo left objects alive";

        BmpResult bmp = {};
        FilterStatus converted = filter.convertBufToBmp(&bmp, bytes.data(), size);
        EXPECT_TRUE(OneOf(converted, {FLT_OK, FLT_ERR_FORMAT, FLT_ERR_MEMORY})) << converted;
        if (converted == FLT_OK) {
            EXPECT_EQ(info, FLT_OK);
            EXPECT_EQ(bmp.width, canvas[0]);
            EXPECT_EQ(bmp.height, canvas[1]);
            EXPECT_EQ(bmp.resolution, 96);
            EXPECT_NE(bmp.bitmap, nullptr);
            ReleaseHostBitmap(bmp.bitmap);
        } else {
            EXPECT_EQ(bmp.bitmap, nullptr);
        }
        EXPECT_EQ(LiveObjectsChange(before, LiveModuleObjects()), "")
            << "ConvertBufToBmp left objects alive";

        const Bytes source = SourceFor(path);
        ImportResult imported = {};
        FilterStatus import =
            filter.importGR(1, reinterpret_cast<const ImportSource*>(source.data()), &imported, 0);
        EXPECT_TRUE(OneOf(import, {FLT_OK, FLT_ERR_ARGS, FLT_ERR_MEMORY})) << import;
        // The import converts the same bytes: it succeeds exactly when the conversion does
        // and the picture fits the 16-bit extents of a metafile.
        const bool fitsAMetafile = canvas[0] <= 32767 && canvas[1] <= 32767;
        EXPECT_EQ(import == FLT_OK, converted == FLT_OK && fitsAMetafile)
            << import << " " << converted;
        if (import == FLT_OK) {
            EXPECT_EQ(imported.width, canvas[0]);
            EXPECT_EQ(imported.height, canvas[1]);
            EXPECT_NE(imported.metafile, nullptr);
            ReleaseHostMetafile(imported.metafile);
        }
        EXPECT_EQ(LiveObjectsChange(before, LiveModuleObjects()), "")
            << "ImportGR left objects alive";
        EXPECT_TRUE(CanOpenForWriting(path)) << "the file is still open";
    }
}

} // namespace
