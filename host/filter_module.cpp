// Loading the filter module as a host does.
#include "host/filter_module.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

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
        ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string dir = ".";
        if (n > 0) {
            self[n] = '\0';
            dir = self;
            size_t slash = dir.rfind('/');
            dir = slash == std::string::npos ? "." : dir.substr(0, slash);
        }
        // An installed layout keeps programs in bin/ and libraries in lib/.
        const std::string beside = dir + "/" + FilterModuleFileName();
        const std::string installed = dir + "/../lib/" + FilterModuleFileName();
        if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0)
            return installed;
        return beside;
    }();
    return path.c_str();
#endif
}

void* FilterModuleSymbol(const FilterModule* module, const char* name) {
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

int LoadFilterModule(const char* path, FilterModule* module, char* error) {
    std::memset(module, 0, sizeof(*module));
#ifdef _WIN32
    module->handle = reinterpret_cast<void*>(LoadLibraryA(path));
    if (!module->handle) {
        std::snprintf(error, 256, "cannot load %s (error %lu)", path,
                      static_cast<unsigned long>(GetLastError()));
        return 0;
    }
#else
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
