// The module as a host sees it: exports by name and ordinal, the calling convention,
// GetFilterInfo and GetFilterPref.
#include "tests/support/loaded_filter.h"
#include "tests/filter/platform_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

namespace {

const char* const kExportNames[] = {"GetFilterInfo", "GetFilterPref", "ImportGR", "GetImageInfo",
                                    "ConvertBufToBmp"};

// A module beside the test program that lacks one export each (tests/filter/lacking):
// loading refuses it, with a reason, and leaves the record cleared.
TEST(FilterModule, LoadingRefusesAModuleThatLacksAnExport) {
    for (const char* name : kExportNames) {
        SCOPED_TRACE(name);
#ifdef _WIN32
        const std::string path = std::string("lacking_") + name + ".dll";
#else
        const std::string path = std::string("./lacking_") + name + ".so";
#endif
        FilterModule module;
        std::memset(&module, 0x5A, sizeof module);
        char error[256] = "";
        EXPECT_EQ(LoadFilterModule(path.c_str(), &module, error), 0);
        EXPECT_NE(std::strstr(error, "lacks"), nullptr) << error;
        EXPECT_EQ(module.handle, nullptr);
        EXPECT_EQ(module.convertBufToBmp, nullptr);
        EXPECT_EQ(module.getFilterInfo, nullptr);
    }
}

#ifdef _WIN32
// The host header's ordinals, in the order of kExportNames.
TEST(FilterModule, OrdinalsGiveTheSameAddressesAsNames) {
    const unsigned ordinals[] = {FILTER_ORDINAL_GET_FILTER_INFO, FILTER_ORDINAL_GET_FILTER_PREF,
                                 FILTER_ORDINAL_IMPORT_GR, FILTER_ORDINAL_GET_IMAGE_INFO,
                                 FILTER_ORDINAL_CONVERT_BUF_TO_BMP};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(kExportNames[i]);
        EXPECT_EQ(FilterModuleOrdinal(&LoadedFilter(), ordinals[i]),
                  FilterModuleSymbol(&LoadedFilter(), kExportNames[i]));
    }
    for (unsigned empty : {4u, 5u, 8u})
        EXPECT_EQ(FilterModuleOrdinal(&LoadedFilter(), empty), nullptr) << empty;
    for (const char* decorated : {"GetFilterInfo@16", "_GetFilterInfo@16", "DllMain"})
        EXPECT_EQ(FilterModuleSymbol(&LoadedFilter(), decorated), nullptr) << decorated;
}

#ifndef _WIN64
// 32-bit only: x64 has one calling convention, in which the caller pops.
// Calls fn with the given 32-bit arguments pushed by hand and returns how many bytes
// of them are still on the stack afterwards: 0 when the callee popped them all.
uint32_t BytesLeftOnStack(void* fn, const uint32_t* args, int count) {
    uint32_t before, after;
    uint32_t n = uint32_t(count);
    asm volatile("movl %%esp, %%esi\n\t"
                 "1:\n\t"
                 "pushl -4(%%ebx,%%ecx,4)\n\t"
                 "loop 1b\n\t"
                 "call *%%eax\n\t"
                 "movl %%esp, %%edi\n\t"
                 "movl %%esi, %%esp\n\t"
                 : "=&S"(before), "=&D"(after), "+a"(fn), "+c"(n)
                 : "b"(args)
                 : "edx", "memory", "cc");
    return before - after;
}

TEST(FilterModule, EveryExportPopsItsOwnArguments) {
    const uint32_t zeros[4] = {0, 0, 0, 0};
    const int counts[] = {4, 4, 4, 4, 3};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(kExportNames[i]);
        void* fn = FilterModuleSymbol(&LoadedFilter(), kExportNames[i]);
        ASSERT_NE(fn, nullptr);
        // All-zero arguments are refused by every export without side effects.
        EXPECT_EQ(BytesLeftOnStack(fn, zeros, counts[i]), 0u);
    }
}
#endif
#endif

TEST(FilterModule, GetFilterInfoHandsOutTheDescriptionRecord) {
    const uint8_t expected[FILTER_INFO_SIZE] = {'F', 'Q', 'M', '0', 4, 0, 0, 0, 0, 0,
                                                1,   0,   0,   0,   0, 0, 0, 0, 0, 0};
    HGLOBAL blocks[2] = {nullptr, nullptr};
    for (HGLOBAL& block : blocks) {
        EXPECT_EQ(LoadedFilter().getFilterInfo(0, nullptr, &block, 0), 2);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), size_t(FILTER_INFO_SIZE));
        const uint8_t* record = static_cast<const uint8_t*>(GlobalLock(block));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::memcmp(record, expected, sizeof(expected)), 0);
        GlobalUnlock(block);
    }
    EXPECT_NE(blocks[0], blocks[1]);
    for (HGLOBAL block : blocks)
        EXPECT_EQ(GlobalFree(block), nullptr);
}

// Natively the platform layer counts global blocks; Windows has no such count, so there
// only the answer is checked.
TEST(FilterModule, GetFilterInfoWithoutAPlaceForTheHandleAllocatesNothing) {
#ifndef _WIN32
    const int64_t blocks = PlatformLiveGlobalBlocks();
    StartRecordingPlatformCalls();
#endif
    EXPECT_EQ(LoadedFilter().getFilterInfo(7, reinterpret_cast<void*>(1), nullptr, 9), 0);
#ifndef _WIN32
    const std::vector<PlatformCall> made = StopRecordingPlatformCalls();
    for (const PlatformCall& call : made)
        EXPECT_NE(call.name, "GlobalAlloc") << "a block was asked for";
    EXPECT_EQ(PlatformLiveGlobalBlocks(), blocks);
#endif
}

TEST(FilterModule, GetFilterPrefAcceptsAnything) {
    int host = 42;
    EXPECT_EQ(LoadedFilter().getFilterPref(&host, nullptr, &host, 0xFFFFFFFFu), FLT_OK);
    EXPECT_EQ(host, 42);
}

} // namespace
