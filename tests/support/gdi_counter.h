// Counting the GDI objects that a loaded module creates and does not delete, for leak
// tests on Windows and under Wine, where no system call reports them: the module's own
// imports from GDI32 are pointed at wrappers that keep the set of live handles.
#ifndef TESTS_SUPPORT_GDI_COUNTER_H
#define TESTS_SUPPORT_GDI_COUNTER_H

#include <windows.h>

#include <cstdint>

// Points the import address table entries of dll for CreateDIBSection, DeleteObject,
// CreateCompatibleDC, DeleteDC, CreateMetaFileA, CloseMetaFile, DeleteMetaFile and
// CreatePalette from GDI32 at counting wrappers. Returns how many of them dll imports
// (0 for none), all of which now count, or -1 when dll is null or not a loaded image,
// or an entry cannot be made writable. Calling it again for the same module changes
// nothing; the counts of every module it was called for are added together. Calls that
// other modules, the test program included, make are not counted.
int InstallGdiCounter(HMODULE dll);

// Objects created through a counting entry and not yet deleted through one: a bitmap
// or palette until DeleteObject, a device context until DeleteDC or, for a metafile's,
// until CloseMetaFile, a metafile until DeleteMetaFile. In all, or of one kind.
enum GdiKind { GDI_BITMAP, GDI_PALETTE, GDI_MEMORY_DC, GDI_METAFILE_DC, GDI_METAFILE };
int64_t LiveGdiObjectsOfModule();
int64_t LiveGdiObjectsOfModule(GdiKind kind);

// Takes handle out of the count without deleting it: for an object that the module
// hands over to the host, which then owns it.
void ForgetGdiObject(void* handle);

// Called with the call's name on entry to each of the counted calls the module makes,
// on the module's thread; null stops it. For tests that act at a chosen moment inside
// an export.
typedef void (*GdiCallObserver)(const char* call);
void SetGdiCallObserver(GdiCallObserver observer);

#endif
