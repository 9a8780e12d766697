// GetFilterInfo and GetFilterPref: the filter's description record and its
// preferences entry.
#include "filter/filter_api.h"

#include "filter/fault_guard.h"

#include <cstring>

namespace {

struct Handover {
    HGLOBAL* place;
    HGLOBAL block;
};

void StoreBlockHandle(void* context) {
    Handover* handover = static_cast<Handover*>(context);
    *handover->place = handover->block;
}

} // namespace

extern "C" uint16_t WINAPI GetFilterInfo(uint32_t, void*, HGLOBAL* infoBlock, uint32_t) {
    // A host that passes nowhere to put the block gets the failure result rather
    // than a write through a null address.
    if (!infoBlock)
        return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, FILTER_INFO_SIZE);
    if (!block)
        return 0;
    uint8_t* record = static_cast<uint8_t*>(GlobalLock(block));
    if (!record) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(record, "FQM0", 4);
    record[4] = 4;  // 32-bit 4 at byte 4, little-endian
    record[10] = 1; // 16-bit 1 at byte 10
    GlobalUnlock(block);
    // The host's variable is written under the fault guard: a stale or read-only
    // address gets the failure result, and the block it would have received is freed.
    Handover handover = {infoBlock, block};
    if (!RunGuarded(StoreBlockHandle, &handover)) {
        GlobalFree(block);
        return 0;
    }
    return 2;
}

extern "C" uint16_t WINAPI GetFilterPref(void*, void*, void*, uint32_t) {
    return FLT_OK;
}
