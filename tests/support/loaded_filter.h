// The filter module loaded once for the whole API test program, as a host loads it,
// with what leak checks need on either target: the module's live heap blocks and GDI
// objects, and the release of handles the module hands over.
#ifndef TESTS_SUPPORT_LOADED_FILTER_H
#define TESTS_SUPPORT_LOADED_FILTER_H

#include "host/filter_module.h"
#include "tests/support/live_objects.h"

#include <cstdint>
#include <string>

// The module beside the test program; a failure to load ends the program.
const FilterModule& LoadedFilter();

// Blocks of the module's private heap now in use.
int64_t LiveModuleHeapBlocks();

// The live-object snapshot, under Windows with the module's heap as the heap counted.
LiveObjects LiveModuleObjects();

// GDI objects the module created and neither deleted nor handed over.
int64_t LiveModuleGdiObjects();

// Deletes a bitmap or metafile that the module handed to the test, as a host does.
void ReleaseHostBitmap(HBITMAP bitmap);
void ReleaseHostMetafile(HMETAFILE metafile);

// Calls observer with the name of each platform call the module makes that the test
// can watch (natively every hookable platform call; under Windows the module's GDI
// calls), on the module's thread, until it is set to null.
void ObserveModuleCalls(void (*observer)(const char* call));

// Whether path can be opened for writing now: no handle of an import still holds it.
bool CanOpenForWriting(const std::string& path);

#endif
