// Private heaps: HeapCreate, HeapAlloc, HeapFree, HeapDestroy. Each heap keeps its live
// blocks in a list, so that HeapDestroy frees what is left and leaks can be counted.
#include "platform/win32_subset.h"

#include "platform/address_budget.h"
#include "platform/test_seam.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const uint32_t kHeapMagic = 0x50414548; // "HEAP"

// A 32-bit process has at most 2 GiB of user address space, so no single block can
// reach that size there; refusing it here keeps both builds failing alike.
const SIZE_T kLargestBlock = 0x7FFFFFFF;

struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    struct Heap* owner;
    SIZE_T size;
};

struct Heap {
    uint32_t magic;
    SIZE_T maximumSize; // 0: growable without limit
    SIZE_T bytesInUse;
    std::mutex lock; // the default serialisation of a Win32 heap
    BlockHeader* blocks;
};

// Header sizes are kept a multiple of 16 so that blocks are as aligned as malloc's.
const SIZE_T kHeaderSpace = (sizeof(BlockHeader) + 15) & ~SIZE_T(15);

std::atomic<int64_t> g_liveBlocks{0};
std::atomic<int64_t> g_liveHeaps{0};

Heap* AsHeap(HANDLE handle) {
    Heap* heap = static_cast<Heap*>(handle);
    if (!heap || heap->magic != kHeapMagic)
        return nullptr;
    return heap;
}

BlockHeader* HeaderOf(LPVOID block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kHeaderSpace);
}

} // namespace

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize) {
    if (PlatformShouldFail("HeapCreate")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Heap* heap = new Heap();
    heap->magic = kHeapMagic;
    heap->maximumSize = maximumSize;
    heap->bytesInUse = 0;
    heap->blocks = nullptr;
    g_liveHeaps++;
    return heap;
}

LPVOID HeapAlloc(HANDLE handle, DWORD flags, SIZE_T bytes) {
    Heap* heap = AsHeap(handle);
    if (!heap || PlatformShouldFail("HeapAlloc") || bytes > kLargestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(heap->lock);
    if (heap->maximumSize != 0 && bytes > heap->maximumSize - heap->bytesInUse) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-byte request still yields a distinct block, as on Windows.
    if (!TakeAddressSpace(kHeaderSpace + bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    char* raw = static_cast<char*>(std::malloc(kHeaderSpace + (bytes ? bytes : 1)));
    if (!raw) {
        GiveAddressSpace(kHeaderSpace + bytes);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockHeader* header = reinterpret_cast<BlockHeader*>(raw);
    header->prev = nullptr;
    header->next = heap->blocks;
    header->owner = heap;
    header->size = bytes;
    if (heap->blocks)
        heap->blocks->prev = header;
    heap->blocks = header;
    heap->bytesInUse += bytes;
    g_liveBlocks++;
    if (flags & HEAP_ZERO_MEMORY)
        std::memset(raw + kHeaderSpace, 0, bytes);
    return raw + kHeaderSpace;
}

BOOL HeapFree(HANDLE handle, DWORD, LPVOID block) {
    Heap* heap = AsHeap(handle);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block)
        return TRUE;
    BlockHeader* header = HeaderOf(block);
    std::lock_guard<std::mutex> guard(heap->lock);
    if (header->owner != heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (header->prev)
        header->prev->next = header->next;
    else
        heap->blocks = header->next;
    if (header->next)
        header->next->prev = header->prev;
    heap->bytesInUse -= header->size;
    header->owner = nullptr;
    g_liveBlocks--;
    GiveAddressSpace(kHeaderSpace + header->size);
    std::free(header);
    return TRUE;
}

BOOL HeapDestroy(HANDLE handle) {
    Heap* heap = AsHeap(handle);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BlockHeader* header = heap->blocks;
    while (header) {
        BlockHeader* next = header->next;
        g_liveBlocks--;
        GiveAddressSpace(kHeaderSpace + header->size);
        std::free(header);
        header = next;
    }
    heap->magic = 0;
    delete heap;
    g_liveHeaps--;
    return TRUE;
}

int64_t PlatformLiveHeapBlocks(void) {
    return g_liveBlocks.load();
}

int64_t PlatformLiveHeaps(void) {
    return g_liveHeaps.load();
}
