// The version of the loaded filter module, for gifhost --version.
#include "tools/gifhost/commands.h"

#include "gifimport_version.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
namespace {

// The file version in the fixed part of a version resource: found by its signature,
// which needs no version-info library.
std::string FixedFileVersion(const uint8_t* data, size_t size) {
    const uint32_t kSignature = 0xFEEF04BD;
    for (size_t at = 0; at + 16 <= size; at += 4) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        if (word != kSignature)
            continue;
        uint32_t high, low;
        std::memcpy(&high, data + at + 8, 4);
        std::memcpy(&low, data + at + 12, 4);
        char text[64];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", high >> 16, high & 0xFFFF, low >> 16,
                      low & 0xFFFF);
        return text;
    }
    return "";
}

} // namespace
#endif

std::string ModuleVersion(const FilterModule* module) {
#ifdef _WIN32
    HMODULE handle = static_cast<HMODULE>(module->handle);
    HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)); // RT_VERSION
    HGLOBAL loaded = found ? LoadResource(handle, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    std::string version =
        data ? FixedFileVersion(static_cast<const uint8_t*>(data), SizeofResource(handle, found))
             : "";
    return version.empty() ? "without a version resource" : version;
#else
    (void)module;
    return GIFIMPORT_VERSION;
#endif
}
