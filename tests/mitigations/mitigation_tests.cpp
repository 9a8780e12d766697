// The Windows DLL's exploit mitigations at work, on the module as a host loads it: the
// tables the system reads (Control Flow Guard's function table, the 32-bit SafeSEH
// table, the stack protector's cookie) read from the loaded image, the fault guard's
// handler found in them while it handles a fault, and a stack overrun ending its
// process. Wine 8 enforces neither Control Flow Guard (the module's check pointers keep
// the pass-through functions they start at) nor the SafeSEH table (its dispatcher calls
// any handler on the stack), so those are checked by reading the tables the system
// would consult; it does seed the cookie and end a process that fails fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/win32.h"
#include "host/filter_module.h"
#include "tests/support/edge_buffer.h"
#include "tests/support/gif_builder.h"

namespace {

// Offsets of the load configuration's fields this test reads (IMAGE_LOAD_CONFIG_
// DIRECTORY32 and 64; mingw-w64 10's headers stop before the guard fields).
#ifdef _WIN64
constexpr size_t kCookieField = 88, kGuardTableField = 128, kGuardCountField = 136,
                 kGuardFlagsField = 144;
constexpr uintptr_t kUnseededCookie = 0x00002B992DDFA232u;
#else
constexpr size_t kCookieField = 60, kHandlerTableField = 64, kHandlerCountField = 68,
                 kGuardTableField = 80, kGuardCountField = 84, kGuardFlagsField = 88;
constexpr uintptr_t kUnseededCookie = 0xBB40E64Eu;
#endif

struct LoadedTables {
    uintptr_t base = 0;
    uintptr_t size = 0;
    uintptr_t cookie = 0;               // the cookie's address
    std::vector<uint32_t> guardTargets; // RVAs of Control Flow Guard's valid call targets
    std::vector<uint32_t> safeHandlers; // RVAs of the SafeSEH table (32-bit)
};

template <typename T> T Field(uintptr_t address) {
    return *reinterpret_cast<const T*>(address);
}

// The tables as the loader left them in the loaded image (their addresses relocated).
LoadedTables ReadLoadedTables(HMODULE module) {
    LoadedTables tables;
    tables.base = reinterpret_cast<uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(tables.base + uintptr_t(dos->e_lfanew));
    tables.size = nt->OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    if (!directory.VirtualAddress)
        return tables;
    const uintptr_t config = tables.base + directory.VirtualAddress;
    tables.cookie = Field<uintptr_t>(config + kCookieField);
    const uintptr_t guardTable = Field<uintptr_t>(config + kGuardTableField);
    const uintptr_t guardCount = Field<uintptr_t>(config + kGuardCountField);
    const uintptr_t stride = 4 + (Field<uint32_t>(config + kGuardFlagsField) >> 28);
    for (uintptr_t i = 0; guardTable && i < guardCount; i++)
        tables.guardTargets.push_back(Field<uint32_t>(guardTable + i * stride));
#ifndef _WIN64
    const uintptr_t handlerTable = Field<uintptr_t>(config + kHandlerTableField);
    const uintptr_t handlerCount = Field<uintptr_t>(config + kHandlerCountField);
    for (uintptr_t i = 0; handlerTable && i < handlerCount; i++)
        tables.safeHandlers.push_back(Field<uint32_t>(handlerTable + i * 4));
#endif
    return tables;
}

bool Holds(const std::vector<uint32_t>& table, uint32_t rva) {
    return std::find(table.begin(), table.end(), rva) != table.end();
}

class Mitigations : public ::testing::Test {
  protected:
    void SetUp() override {
        char error[256];
        ASSERT_TRUE(LoadFilterModule(DefaultFilterModulePath(), &module_, error)) << error;
        tables_ = ReadLoadedTables(static_cast<HMODULE>(module_.handle));
    }
    void TearDown() override {
        UnloadFilterModule(&module_);
    }
    uint32_t Rva(const void* address) const {
        return uint32_t(reinterpret_cast<uintptr_t>(address) - tables_.base);
    }
    FilterModule module_ = {};
    LoadedTables tables_;
};

TEST_F(Mitigations, EveryExportIsAValidCallTarget) {
    ASSERT_FALSE(tables_.guardTargets.empty()) << "no Control Flow Guard function table";
    for (const char* name :
         {"GetFilterInfo", "GetFilterPref", "ImportGR", "GetImageInfo", "ConvertBufToBmp"}) {
        SCOPED_TRACE(name);
        const void* address = FilterModuleSymbol(&module_, name);
        ASSERT_NE(address, nullptr);
        EXPECT_TRUE(Holds(tables_.guardTargets, Rva(address)));
    }
}

TEST_F(Mitigations, TheStackCookieIsSeededAtLoad) {
    ASSERT_GT(tables_.cookie, tables_.base);
    ASSERT_LT(tables_.cookie, tables_.base + tables_.size) << "the cookie lies in the module";
    const uintptr_t cookie = Field<uintptr_t>(tables_.cookie);
    EXPECT_NE(cookie, kUnseededCookie);
    EXPECT_NE(cookie, 0u);
}

// The exception handlers of the module's that are on the stack when a fault is raised,
// as the dispatcher would find them: on x86 the records of the thread's chain, on x64
// the handlers of the frames' unwind information. Seen by a vectored handler, which
// runs first and lets every exception go on.
struct HandlerSighting {
    uintptr_t base, size;
    std::vector<uintptr_t> handlers;
    DWORD code;
};
HandlerSighting* sighting = nullptr;

void NoteModuleHandler(uintptr_t handler) {
    if (handler >= sighting->base && handler < sighting->base + sighting->size)
        sighting->handlers.push_back(handler - sighting->base);
}

LONG CALLBACK SeeHandlers(EXCEPTION_POINTERS* exception) {
    if (!sighting || sighting->code)
        return EXCEPTION_CONTINUE_SEARCH;
    sighting->code = exception->ExceptionRecord->ExceptionCode;
#ifdef _WIN64
    CONTEXT context = *exception->ContextRecord;
    for (int depth = 0; depth < 64 && context.Rip; depth++) {
        DWORD64 imageBase = 0;
        RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
        if (!entry) { // a leaf: its return address is on top of the stack
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        const PEXCEPTION_ROUTINE handler =
            RtlVirtualUnwind(UNW_FLAG_EHANDLER, imageBase, context.Rip, entry, &context,
                             &handlerData, &establisher, nullptr);
        if (handler)
            NoteModuleHandler(reinterpret_cast<uintptr_t>(handler));
    }
#else
    const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
    for (const EXCEPTION_REGISTRATION_RECORD* record = tib->ExceptionList;
         record && record != reinterpret_cast<const EXCEPTION_REGISTRATION_RECORD*>(-1);
         record = record->Next)
        NoteModuleHandler(reinterpret_cast<uintptr_t>(record->Handler));
#endif
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(Mitigations, TheFaultGuardsHandlerIsListedAndStillTakesTheFault) {
    // A stream cut short in a comment, at the end of the readable bytes, with a size
    // that claims more: the walk reads into the no-access page.
    const Bytes gif = StreamStoppingInAComment();
    EdgeBuffer buffer = MapEdgeBuffer(gif.size());
    ASSERT_NE(buffer.bytes, nullptr);
    std::copy(gif.begin(), gif.end(), buffer.bytes);
    HandlerSighting seen = {tables_.base, tables_.size, {}, 0};
    sighting = &seen;
    void* watcher = AddVectoredExceptionHandler(1, SeeHandlers);
    ASSERT_NE(watcher, nullptr);
    BmpResult result = {};
    const FilterStatus status =
        module_.convertBufToBmp(&result, buffer.bytes, uint32_t(gif.size() + 64));
    RemoveVectoredExceptionHandler(watcher);
    sighting = nullptr;
    UnmapEdgeBuffer(&buffer);

    EXPECT_EQ(status, FLT_ERR_FAULT);
    EXPECT_EQ(seen.code, DWORD(EXCEPTION_ACCESS_VIOLATION));
    ASSERT_EQ(seen.handlers.size(), 1u) << "the guard's handler, and no other of the module's";
    const uint32_t handler = uint32_t(seen.handlers[0]);
    EXPECT_TRUE(Holds(tables_.guardTargets, handler)) << "a valid call target for the dispatcher";
#ifndef _WIN64
    EXPECT_EQ(tables_.safeHandlers, std::vector<uint32_t>{handler})
        << "the SafeSEH table names the guard's handler and nothing else";
#endif
}

// Runs stack_overrun_host.exe (beside this program) with the length and returns its
// exit status.
DWORD RunOverrunHost(unsigned length) {
    std::string commandLine = "stack_overrun_host.exe " + std::to_string(length);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return DWORD(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(StackProtector, AnOverrunEndsTheProcessAtOnceEvenInsideTheFaultGuard) {
    // 16 bytes fit the array and the call returns; 64 overwrite the cookie, the saved
    // registers and the return address, and the process must end with the stack-overrun
    // status before the frame returns, with no handler (the guard's) turning it into a
    // result.
    EXPECT_EQ(RunOverrunHost(16), 0u);
    EXPECT_EQ(RunOverrunHost(64), DWORD(STATUS_STACK_BUFFER_OVERRUN));
}

} // namespace
