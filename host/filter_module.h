// Loading the filter module the way a host does: LoadLibraryA and GetProcAddress on
// Windows, dlopen and dlsym on Linux, with the exports called through pointers of the
// Windows API calling convention.
#ifndef HOST_FILTER_MODULE_H
#define HOST_FILTER_MODULE_H

#include "gifimport.h"

#include <cstdint>

struct FilterModule {
    void* handle;
    GetFilterInfoFn getFilterInfo;
    GetFilterPrefFn getFilterPref;
    ImportGRFn importGR;
    GetImageInfoFn getImageInfo;
    ConvertBufToBmpFn convertBufToBmp;
};

// The module's file name, which sits beside the host tool and the test programs.
const char* FilterModuleFileName();

// The module beside the running program: a path on Linux (or, when there is none
// beside it, the one in ../lib, as installed), the file name on Windows (where the
// loader looks in the program's folder first).
const char* DefaultFilterModulePath();

// Loads the module at path and resolves the five exports by name. Returns 1 when the
// module loaded and every export was found; otherwise 0, with *module cleared and a
// reason in error (at least 256 bytes).
int LoadFilterModule(const char* path, FilterModule* module, char* error);

// Address of an export by name, or null.
void* FilterModuleSymbol(const FilterModule* module, const char* name);

// Address of an export by ordinal on Windows; null on Linux, which has no ordinals.
void* FilterModuleOrdinal(const FilterModule* module, unsigned ordinal);

// Unloads the module and clears the record.
void UnloadFilterModule(FilterModule* module);

#endif
