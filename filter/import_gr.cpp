// ImportGR: the host's import of a GIF file, read whole into FilterHeap memory and
// handed to BitmapToMetafile.
#include "filter/filter_api.h"

#include "filter/bitmap_to_metafile.h"
#include "filter/fault_guard.h"
#include "filter/filter_heap.h"
#include "filter/wait_cursor.h"

namespace {

// A GIF needs its 13-byte header and at least one more byte.
const DWORD kShortestFile = 14;

// The state of one import, outside the guarded frame (see the note on Conversion in
// convert_buf.cpp).
struct Import {
    uint32_t hostValue;
    const ImportSource* source;
    ImportResult* result;
    FilterStatus status;
    WaitCursor cursor;
    int cursorShown;
    HANDLE file;
    DWORD fileSize;
    DWORD bytesRead;
    uint8_t* buffer;
};

// 1 when a path that CreateFileA would not open names something that is there but is
// no file: a directory, or a socket, which no open reaches. A missing or locked file
// is not.
int NamesNoFile(const char* path, DWORD openError) {
    if (openError == ERROR_NO_SUCH_DEVICE)
        return 1;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ImportWork(void* context) {
    Import* im = static_cast<Import*>(context);
    ShowWaitCursor(&im->cursor);
    im->cursorShown = 1;
    if (im->hostValue == 0 || !im->source || !im->result) {
        im->status = FLT_ERR_ARGS;
        return;
    }
    // Read sharing only: nobody may change the file while it is read.
    im->file = CreateFileA(im->source->path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (im->file == INVALID_HANDLE_VALUE) {
        im->status = NamesNoFile(im->source->path, GetLastError()) ? FLT_ERR_READ : FLT_ERR_ARGS;
        return;
    }
    // A linked picture's path reaches us unchecked: a pipe, a console or a device there
    // would block the read or never end it, and its size says nothing.
    if (GetFileType(im->file) != FILE_TYPE_DISK) {
        im->status = FLT_ERR_READ;
        return;
    }
    // The high word is asked for too: without it a file of 4 GiB or more would pass for
    // its size modulo 4 GiB and be imported cut short. Such a file cannot be held in one
    // buffer of a 32-bit size, so it is refused as too large to buffer.
    // With the high word asked for, INVALID_FILE_SIZE is also a real low part: only the
    // last error tells a failure.
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    im->fileSize = GetFileSize(im->file, &sizeHigh);
    if (im->fileSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        im->status = FLT_ERR_ARGS;
        return;
    }
    if (sizeHigh != 0) {
        im->status = FLT_ERR_MEMORY;
        return;
    }
    if (im->fileSize < kShortestFile) {
        im->status = FLT_ERR_ARGS;
        return;
    }
    im->buffer = static_cast<uint8_t*>(HeapAlloc(FilterHeap, 0, im->fileSize));
    if (!im->buffer) {
        im->status = FLT_ERR_MEMORY;
        return;
    }
    if (!ReadFile(im->file, im->buffer, im->fileSize, &im->bytesRead, nullptr) ||
        im->bytesRead != im->fileSize) {
        im->status = FLT_ERR_READ;
        return;
    }
    im->status = BitmapToMetafile(im->buffer, im->fileSize, im->result);
}

} // namespace

extern "C" FilterStatus WINAPI ImportGR(uint32_t hostValue, const ImportSource* source,
                                        ImportResult* result, uint32_t) {
    Import im = {};
    im.hostValue = hostValue;
    im.source = source;
    im.result = result;
    im.status = FLT_ERR_INTERNAL; // every way out of the work names its status
    if (!RunGuarded(ImportWork, &im))
        im.status = FLT_ERR_FAULT;
    if (im.buffer)
        HeapFree(FilterHeap, 0, im.buffer);
    if (im.file && im.file != INVALID_HANDLE_VALUE)
        CloseHandle(im.file);
    if (im.cursorShown)
        RestoreCursor(&im.cursor);
    return im.status;
}
