// Loading the filter module as a host does.
#include "host/filter_module.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

// Finds the filter module, loads it and resolves its exports into a FilterModule record that the
// caller owns. LoadFilterModule clears the record, opens the library, looks up each export through
// FilterModuleSymbol and calls UnloadFilterModule if one is missing, so a record is either filled
// whole or zero. On Windows a failed load also reads the file's header, to tell a module of the
// wrong width from other failures.
const char* FilterModuleFileName() {
#ifdef _WIN32
    return "gifimport.dll";
#else
    return GIFIMPORT_MODULE_FILE;
#endif
}

const char* DefaultFilterModulePath() {
#ifdef _WIN32
    return FilterModuleFileName();
#else
    // Built once, thread-safely: hosts and tests may ask from several threads at once.
    static const std::string path = [] {
        char self[4096];
        // readlink writes no terminator, so one byte of self is kept back for it; on failure n is
        // -1 and dir stays the current folder.
        ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string dir = ".";
        if (n > 0) {
            self[n] = '\0';
            dir = self;
            size_t slash = dir.rfind('/');
            // "/opt/x/bin/tool" gives "/opt/x/bin"; a program in the root gives an empty dir, and
            // the "/" added below still makes a valid path.
            dir = slash == std::string::npos ? "." : dir.substr(0, slash);
        }
        // An installed layout keeps programs in bin/ and libraries in lib/.
        const std::string beside = dir + "/" + FilterModuleFileName();
        const std::string installed = dir + "/../lib/" + FilterModuleFileName();
        // When neither file exists the path beside the program is returned, so a later load error
        // names that one.
        if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0)
            return installed;
        return beside;
    }();
    // The pointer stays valid after the call because the string is static and never changed.
    return path.c_str();
#endif
}

void* FilterModuleSymbol(const FilterModule* module, const char* name) {
    // dlsym takes a null handle as RTLD_DEFAULT on Linux and would search the whole process
    // instead of the module.
    if (!module->handle)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module->handle), name));
#else
    return dlsym(module->handle, name);
#endif
}

void* FilterModuleOrdinal(const FilterModule* module, unsigned ordinal) {
#ifdef _WIN32
    if (!module->handle)
        return nullptr;
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(module->handle), MAKEINTRESOURCEA(ordinal)));
#else
    (void)module;
    (void)ordinal;
    return nullptr;
#endif
}

#ifdef _WIN32
namespace {

// The processor a PE file is built for (its COFF header's machine field), 0 when the
// file cannot be read or is no PE file. path is looked for as LoadLibraryA does first:
// beside the program, then in the current folder and the system's.
unsigned ModuleFileMachine(const char* path) {
    char found[MAX_PATH];
    const DWORD length = SearchPathA(nullptr, path, nullptr, MAX_PATH, found, nullptr);
    // SearchPathA gives 0 when nothing is found and the size needed when the buffer is too small;
    // in both cases path is opened as given.
    std::FILE* file = std::fopen(length && length < MAX_PATH ? found : path, "rb");
    if (!file)
        return 0;
    unsigned char dos[64], pe[6];
    unsigned machine = 0;
    if (std::fread(dos, 1, sizeof(dos), file) == sizeof(dos) && dos[0] == 'M' && dos[1] == 'Z') {
        // Bytes 60 to 63 of the DOS header hold the PE header's file offset, little-endian: 80 00
        // 00 00 (hex) gives 128.
        const long offset = long(unsigned(dos[60]) | unsigned(dos[61]) << 8 |
                                 unsigned(dos[62]) << 16 | unsigned(dos[63]) << 24);
        if (std::fseek(file, offset, SEEK_SET) == 0 &&
            std::fread(pe, 1, sizeof(pe), file) == sizeof(pe) && !std::memcmp(pe, "PE\0\0", 4))
            machine = unsigned(pe[4] | pe[5] << 8);
    }
    std::fclose(file);
    return machine;
}

// Null for any other machine, 0 included, which makes LoadFilterModule fall back to its plain
// message.
const char* MachineWidth(unsigned machine) {
    return machine == IMAGE_FILE_MACHINE_I386    ? "32-bit"
           : machine == IMAGE_FILE_MACHINE_AMD64 ? "64-bit"
                                                 : nullptr;
}

} // namespace
#endif

int LoadFilterModule(const char* path, FilterModule* module, char* error) {
    std::memset(module, 0, sizeof(*module));
#ifdef _WIN32
    module->handle = reinterpret_cast<void*>(LoadLibraryA(path));
    if (!module->handle) {
        // Read before ModuleFileMachine runs, since its own system calls may replace the error
        // code.
        const DWORD code = GetLastError();
        // A process loads modules of its own width only: say so when that is why.
        const unsigned ownMachine =
            sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
        const unsigned machine = ModuleFileMachine(path);
        if (MachineWidth(machine) && machine != ownMachine)
            std::snprintf(error, 256,
                          "cannot load %s: it is a %s module and this program is %s; a host "
                          "loads only a module of its own width (error %lu)",
                          path, MachineWidth(machine), MachineWidth(ownMachine),
                          static_cast<unsigned long>(code));
        else
            std::snprintf(error, 256, "cannot load %s (error %lu)", path,
                          static_cast<unsigned long>(code));
        return 0;
    }
#else
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    module->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module->handle) {
        std::snprintf(error, 256, "cannot load %s: %s", path, dlerror());
        return 0;
    }
#endif
    module->getFilterInfo =
        reinterpret_cast<GetFilterInfoFn>(FilterModuleSymbol(module, "GetFilterInfo"));
    module->getFilterPref =
        reinterpret_cast<GetFilterPrefFn>(FilterModuleSymbol(module, "GetFilterPref"));
    module->importGR = reinterpret_cast<ImportGRFn>(FilterModuleSymbol(module, "ImportGR"));
    module->getImageInfo =
        reinterpret_cast<GetImageInfoFn>(FilterModuleSymbol(module, "GetImageInfo"));
    module->convertBufToBmp =
        reinterpret_cast<ConvertBufToBmpFn>(FilterModuleSymbol(module, "ConvertBufToBmp"));
    if (!module->getFilterInfo || !module->getFilterPref || !module->importGR ||
        !module->getImageInfo || !module->convertBufToBmp) {
        std::snprintf(error, 256, "%s lacks one of the five filter exports", path);
        UnloadFilterModule(module);
        return 0;
    }
    return 1;
}

// Export pointers copied out of the record must not be called afterwards. A second call does
// nothing more, because the handle is then null.
void UnloadFilterModule(FilterModule* module) {
    if (module->handle) {
#ifdef _WIN32
        FreeLibrary(static_cast<HMODULE>(module->handle));
#else
        dlclose(module->handle);
#endif
    }
    std::memset(module, 0, sizeof(*module));
}
