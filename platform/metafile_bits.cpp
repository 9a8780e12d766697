// Metafile handles and their bytes: DeleteMetaFile, GetMetaFileBitsEx, SetMetaFileBitsEx.
#include "platform/gdi_objects.h"

#include "platform/test_seam.h"

#include <cstring>

namespace {

// Wine takes an even count of bytes that starts with a memory metafile header and
// keeps them all; it reads the header even from fewer than its 18 bytes, which we refuse.
int IsMemoryMetafileHeader(const BYTE* data, UINT size) {
    if (!data || size < sizeof(METAHEADER) || size % 2)
        return 0;
    METAHEADER header;
    std::memcpy(&header, data, sizeof header);
    return header.mtType == 1 && header.mtHeaderSize == sizeof(METAHEADER) / 2 &&
           header.mtVersion == 0x300;
}

} // namespace

BOOL DeleteMetaFile(HMETAFILE metafile) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("DeleteMetaFile") || !GdiFindKind(metafile, GDI_METAFILE)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    GdiRemove(metafile);
    return TRUE;
}

UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT bufferSize, LPVOID buffer) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("GetMetaFileBitsEx"))
        return 0;
    GdiObject* object = GdiFindKind(metafile, GDI_METAFILE);
    if (!object)
        return 0;
    const ByteBuffer& bytes = object->metafile;
    if (!buffer)
        return UINT(bytes.size);
    // A smaller buffer gets the first bytes, and the count of those, as under Wine.
    size_t copied = bufferSize < bytes.size ? bufferSize : bytes.size;
    std::memcpy(buffer, bytes.data, copied);
    return UINT(copied);
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
    std::lock_guard<std::mutex> guard(GdiMutex());
    if (PlatformShouldFail("SetMetaFileBitsEx")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!IsMemoryMetafileHeader(data, size)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    GdiObject* object = new GdiObject();
    object->kind = GDI_METAFILE;
    uint8_t* copy = ByteBufferExtend(&object->metafile, size);
    if (!copy) {
        delete object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(copy, data, size);
    // The header's size then counts the words given, whatever it said before.
    METAHEADER header;
    std::memcpy(&header, copy, sizeof header);
    header.mtSize = size / 2;
    std::memcpy(copy, &header, sizeof header);
    return GdiAdd(object);
}
