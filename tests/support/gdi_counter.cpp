// The GDI counter: wrappers for the GDI32 calls that create and delete objects, and the
// patch of a module's import address table that routes its calls through them.
#include "tests/support/gdi_counter.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Keeps a table of the GDI handles that patched modules have created and not yet deleted.
// InstallGdiCounter walks a loaded module's import table, saves the real GDI32 address from each
// entry it replaces and writes a Count wrapper there. From then on a call from the module notifies
// the observer, runs the real function and then updates g_live. The saved addresses are shared by
// the patched modules, and g_lock guards g_live, which the live counts are read from.
std::mutex g_lock;
// The different handle types share this one map, so the handle value alone decides what a deletion
// removes.
std::unordered_map<void*, GdiKind> g_live;

// The real entry points, taken from the import table before it is patched.
decltype(&CreateDIBSection) g_createDibSection;
decltype(&DeleteObject) g_deleteObject;
decltype(&CreateCompatibleDC) g_createCompatibleDc;
decltype(&DeleteDC) g_deleteDc;
decltype(&CreateMetaFileA) g_createMetaFile;
decltype(&CloseMetaFile) g_closeMetaFile;
decltype(&DeleteMetaFile) g_deleteMetaFile;
decltype(&CreatePalette) g_createPalette;

std::atomic<GdiCallObserver> g_observer{nullptr};

void Observe(const char* call) {
    // One load serves both the check and the call, so clearing the observer in between cannot lead
    // to a call through null. g_lock is not held here, so an observer may ask for the live counts.
    if (GdiCallObserver observer = g_observer.load())
        observer(call);
}

void Created(void* handle, GdiKind kind) {
    if (!handle)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    // If the system reuses a value that is still listed, the new kind replaces the old one.
    g_live[handle] = kind;
}

void Deleted(void* handle) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Erasing a handle that is not listed does nothing, which covers objects made before the patch
    // or by another module.
    g_live.erase(handle);
}

HBITMAP WINAPI CountCreateDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                     HANDLE section, DWORD offset) {
    Observe("CreateDIBSection");
    HBITMAP bitmap = g_createDibSection(dc, info, usage, bits, section, offset);
    Created(bitmap, GDI_BITMAP);
    return bitmap;
}

BOOL WINAPI CountDeleteObject(HGDIOBJ object) {
    Observe("DeleteObject");
    BOOL deleted = g_deleteObject(object);
    // A refused deletion leaves the object in the count.
    if (deleted)
        Deleted(object);
    return deleted;
}

HDC WINAPI CountCreateCompatibleDc(HDC dc) {
    Observe("CreateCompatibleDC");
    HDC created = g_createCompatibleDc(dc);
    Created(created, GDI_MEMORY_DC);
    return created;
}

BOOL WINAPI CountDeleteDc(HDC dc) {
    Observe("DeleteDC");
    BOOL deleted = g_deleteDc(dc);
    if (deleted)
        Deleted(dc);
    return deleted;
}

HDC WINAPI CountCreateMetaFile(LPCSTR file) {
    Observe("CreateMetaFileA");
    HDC dc = g_createMetaFile(file);
    Created(dc, GDI_METAFILE_DC);
    return dc;
}

// Closing ends the metafile's device context and creates the metafile.
HMETAFILE WINAPI CountCloseMetaFile(HDC dc) {
    Observe("CloseMetaFile");
    HMETAFILE metafile = g_closeMetaFile(dc);
    // When closing fails, the device context stays counted. On success the total is unchanged: one
    // GDI_METAFILE_DC gives way to one GDI_METAFILE.
    if (metafile) {
        Deleted(dc);
        Created(metafile, GDI_METAFILE);
    }
    return metafile;
}

BOOL WINAPI CountDeleteMetaFile(HMETAFILE metafile) {
    Observe("DeleteMetaFile");
    BOOL deleted = g_deleteMetaFile(metafile);
    if (deleted)
        Deleted(metafile);
    return deleted;
}

HPALETTE WINAPI CountCreatePalette(const LOGPALETTE* palette) {
    Observe("CreatePalette");
    HPALETTE created = g_createPalette(palette);
    Created(created, GDI_PALETTE);
    return created;
}

struct Wrapper {
    const char* name;
    void* counting;
    // PatchImports stores the replaced address here, and the wrapper calls through the same
    // variable.
    void** real;
};

const Wrapper kWrappers[] = {
    {"CreateDIBSection", reinterpret_cast<void*>(CountCreateDibSection),
     reinterpret_cast<void**>(&g_createDibSection)},
    {"DeleteObject", reinterpret_cast<void*>(CountDeleteObject),
     reinterpret_cast<void**>(&g_deleteObject)},
    {"CreateCompatibleDC", reinterpret_cast<void*>(CountCreateCompatibleDc),
     reinterpret_cast<void**>(&g_createCompatibleDc)},
    {"DeleteDC", reinterpret_cast<void*>(CountDeleteDc), reinterpret_cast<void**>(&g_deleteDc)},
    {"CreateMetaFileA", reinterpret_cast<void*>(CountCreateMetaFile),
     reinterpret_cast<void**>(&g_createMetaFile)},
    {"CloseMetaFile", reinterpret_cast<void*>(CountCloseMetaFile),
     reinterpret_cast<void**>(&g_closeMetaFile)},
    {"DeleteMetaFile", reinterpret_cast<void*>(CountDeleteMetaFile),
     reinterpret_cast<void**>(&g_deleteMetaFile)},
    {"CreatePalette", reinterpret_cast<void*>(CountCreatePalette),
     reinterpret_cast<void**>(&g_createPalette)},
};

const Wrapper* WrapperFor(const char* name) {
    for (const Wrapper& wrapper : kWrappers) {
        if (std::strcmp(wrapper.name, name) == 0)
            return &wrapper;
    }
    return nullptr;
}

// Import address table entries live in pages that the loader made read-only.
int WriteEntry(void** entry, void* value) {
    DWORD old = 0;
    if (!VirtualProtect(entry, sizeof(*entry), PAGE_READWRITE, &old))
        return 0;
    *entry = value;
    // Restores the saved protection. VirtualProtect must have somewhere to write the previous one,
    // and old can take it because its value has already been passed.
    VirtualProtect(entry, sizeof(*entry), old, &old);
    return 1;
}

// Patches the entries of one imported module's table; -1 when one cannot be written.
int PatchImports(uint8_t* base, const IMAGE_IMPORT_DESCRIPTOR* import) {
    // The names are read from the original thunks: the loader has overwritten the
    // entries themselves with addresses.
    const IMAGE_THUNK_DATA* names =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    IMAGE_THUNK_DATA* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    int patched = 0;
    // Both arrays advance in step, one element for each import, and a zero element ends the names.
    for (; names->u1.AddressOfData; names++, entries++) {
        // An import by ordinal carries no name to compare.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            continue;
        const IMAGE_IMPORT_BY_NAME* byName =
            reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        const Wrapper* wrapper = WrapperFor(reinterpret_cast<const char*>(byName->Name));
        if (!wrapper)
            continue;
        void** entry = reinterpret_cast<void**>(&entries->u1.Function);
        // An entry that already holds the wrapper must not be saved as the real function, or the
        // wrapper would call itself without end. The real address is saved before the entry is
        // written, because another thread may call through the entry at once.
        if (*entry != wrapper->counting) {
            *wrapper->real = *entry;
            if (!WriteEntry(entry, wrapper->counting))
                return -1;
        }
        // Entries patched by an earlier call count too, so a repeated call returns the same
        // number.
        patched++;
    }
    return patched;
}

} // namespace

int InstallGdiCounter(HMODULE dll) {
    if (!dll)
        return -1;
    uint8_t* base = reinterpret_cast<uint8_t*>(dll);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return -1;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return -1;
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;
    int patched = 0;
    const IMAGE_IMPORT_DESCRIPTOR* import =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; import->Name; import++) {
        const char* name = reinterpret_cast<const char*>(base + import->Name);
        // Module names are compared without regard to case. A descriptor without original thunks
        // has no names left to match, so it is passed over.
        if (_stricmp(name, "gdi32.dll") != 0 || !import->OriginalFirstThunk)
            continue;
        int count = PatchImports(base, import);
        if (count < 0)
            return -1;
        patched += count;
    }
    return patched;
}

int64_t LiveGdiObjectsOfModule() {
    std::lock_guard<std::mutex> guard(g_lock);
    return int64_t(g_live.size());
}

int64_t LiveGdiObjectsOfModule(GdiKind kind) {
    std::lock_guard<std::mutex> guard(g_lock);
    int64_t live = 0;
    for (const auto& object : g_live)
        live += object.second == kind;
    return live;
}

void ForgetGdiObject(void* handle) {
    Deleted(handle);
}

void SetGdiCallObserver(GdiCallObserver observer) {
    g_observer.store(observer);
}
