// Frames hidden by later ones. The frames are walked from the last to the first over a
// grid whose lines are the edges of the covering rectangles (so that each cell is
// either wholly covered or not at all), one bit a cell: a frame is hidden when every
// cell its rectangle meets is set, and a covering frame sets the cells of its own. A
// cell holds at least one pixel, so the walk costs at most what drawing the frames
// would, and usually a few cells a frame.
#include "gif/hidden_frames.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gif/frame_role.h"
#include "gif/gif_memory.h"

namespace {

// Canvas pixels x from left to right - 1 and y from top to bottom - 1.
struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// What a frame's role means to the search.
struct Coverage {
    Box box;    // the pixels it writes, clipped to the canvas
    int writes; // it is decoded and drawn, or filled white: there is work to skip
    int covers; // each pixel of box ends as this frame leaves it, whatever lay there
};

int IsEmpty(const Box& box) {
    return box.right <= box.left || box.bottom <= box.top;
}

int Contains(const Box& outer, const Box& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

Coverage CoverageOf(const GifFrame* frame, int32_t canvasWidth, int32_t canvasHeight,
                    const uint8_t* palette, int32_t count, int32_t fillFlag) {
    const FrameRole role = RoleOfFrame(frame, canvasWidth, canvasHeight, palette, count, fillFlag);
    Coverage coverage = {{0, 0, 0, 0}, 0, 0};
    if (role.action != FRAME_FILLED && role.action != FRAME_DRAWN)
        return coverage;
    coverage.box = {role.left, role.top, role.right + 1, role.bottom + 1};
    coverage.writes = !IsEmpty(coverage.box);
    coverage.covers = coverage.writes && role.writesEveryPixel;
    return coverage;
}

// n bytes for n records of size bytes, or 0 when that passes what an address can hold.
size_t BytesFor(uint64_t n, uint64_t size) {
    const uint64_t bytes = n * size;
    if (n != 0 && bytes / n != size)
        return 0;
    return bytes > uint64_t(SIZE_MAX) ? 0 : size_t(bytes);
}

// The sorted distinct values of n edges, in place; returns how many.
size_t SortedEdges(int32_t* edges, size_t n) {
    std::sort(edges, edges + n);
    return size_t(std::unique(edges, edges + n) - edges);
}

// The grid cell (between edges k and k + 1) that holds coordinate at, which lies at or
// after the first edge and before the last.
uint32_t CellOf(const int32_t* edges, size_t n, int32_t at) {
    return uint32_t(std::upper_bound(edges, edges + n, at) - edges - 1);
}

// Bits from first to last (inclusive) of one grid row.
struct BitRange {
    uint32_t firstWord;
    uint32_t lastWord;
    uint32_t firstMask;
    uint32_t lastMask;
};

BitRange RangeOf(uint32_t first, uint32_t last) {
    BitRange range;
    range.firstWord = first / 32;
    range.lastWord = last / 32;
    range.firstMask = ~0u << (first % 32);
    range.lastMask = ~0u >> (31 - last % 32);
    if (range.firstWord == range.lastWord)
        range.firstMask = range.lastMask = range.firstMask & range.lastMask;
    return range;
}

int RowRangeIsSet(const uint32_t* row, const BitRange& range) {
    if ((row[range.firstWord] & range.firstMask) != range.firstMask)
        return 0;
    for (uint32_t word = range.firstWord + 1; word < range.lastWord; word++) {
        if (row[word] != ~0u)
            return 0;
    }
    return (row[range.lastWord] & range.lastMask) == range.lastMask;
}

void SetRowRange(uint32_t* row, const BitRange& range) {
    row[range.firstWord] |= range.firstMask;
    for (uint32_t word = range.firstWord + 1; word < range.lastWord; word++)
        row[word] = ~0u;
    row[range.lastWord] |= range.lastMask;
}

// The grid of covered cells.
struct CoverGrid {
    const int32_t* xs; // column edges, from 0 to the canvas width
    size_t xCount;
    const int32_t* ys; // row edges, from 0 to the canvas height
    size_t yCount;
    uint32_t* bits;
    size_t wordsPerRow;
};

// Visits the grid rows that box meets with the bit range of its columns: with set
// clear, answers whether every cell is covered; with set, covers them (and answers 1).
int VisitCells(CoverGrid* grid, const Box& box, int set) {
    const BitRange range = RangeOf(CellOf(grid->xs, grid->xCount, box.left),
                                   CellOf(grid->xs, grid->xCount, box.right - 1));
    const uint32_t firstRow = CellOf(grid->ys, grid->yCount, box.top);
    const uint32_t lastRow = CellOf(grid->ys, grid->yCount, box.bottom - 1);
    for (uint32_t y = firstRow; y <= lastRow; y++) {
        uint32_t* const row = grid->bits + size_t(y) * grid->wordsPerRow;
        if (set)
            SetRowRange(row, range);
        else if (!RowRangeIsSet(row, range))
            return 0;
    }
    return 1;
}

// Fills hidden (one byte a frame, zeroed) from the frames' coverage by the walk from the
// last frame back, with the coverage and edges as working memory. 0 when memory for the grid
// cannot be had.
int MarkHiddenFrames(const Coverage* coverage, size_t frameCount, int32_t canvasWidth,
                     int32_t canvasHeight, int32_t* xs, int32_t* ys, uint8_t* hidden) {
    size_t xCount = 0, yCount = 0;
    xs[xCount++] = 0;
    xs[xCount++] = canvasWidth;
    ys[yCount++] = 0;
    ys[yCount++] = canvasHeight;
    // The first frame hides nothing, so its edges play no part.
    for (size_t i = 1; i < frameCount; i++) {
        if (!coverage[i].covers)
            continue;
        xs[xCount++] = coverage[i].box.left;
        xs[xCount++] = coverage[i].box.right;
        ys[yCount++] = coverage[i].box.top;
        ys[yCount++] = coverage[i].box.bottom;
    }
    CoverGrid grid;
    grid.xs = xs;
    grid.xCount = SortedEdges(xs, xCount);
    grid.ys = ys;
    grid.yCount = SortedEdges(ys, yCount);
    grid.wordsPerRow = (grid.xCount - 1 + 31) / 32;
    const size_t gridBytes = BytesFor(uint64_t(grid.yCount - 1) * grid.wordsPerRow, 4);
    grid.bits = gridBytes ? static_cast<uint32_t*>(GifMemAlloc(gridBytes, 1)) : nullptr;
    if (!grid.bits)
        return 0;
    for (size_t i = frameCount; i-- > 0;) {
        const Coverage& role = coverage[i];
        if (i + 1 < frameCount && role.writes && VisitCells(&grid, role.box, 0))
            hidden[i] = 1; // its own cells are covered already
        else if (role.covers && i > 0)
            VisitCells(&grid, role.box, 1);
    }
    GifMemFree(grid.bits);
    return 1;
}

} // namespace

uint8_t* FindHiddenFrames(const GifFrame* frames, int32_t canvasWidth, int32_t canvasHeight,
                          const uint8_t* palette, int32_t count, int32_t fillFlag) {
    if (!frames || canvasWidth <= 0 || canvasHeight <= 0)
        return nullptr;
    // A frame can be hidden only inside the bounding box of the covering frames after
    // the first; most streams end the search here, without memory.
    Box bounds = {canvasWidth, canvasHeight, 0, 0};
    size_t frameCount = 0, coverCount = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next, frameCount++) {
        const Coverage role =
            CoverageOf(frame, canvasWidth, canvasHeight, palette, count, fillFlag);
        if (frameCount == 0 || !role.covers)
            continue;
        coverCount++;
        bounds = {std::min(bounds.left, role.box.left), std::min(bounds.top, role.box.top),
                  std::max(bounds.right, role.box.right), std::max(bounds.bottom, role.box.bottom)};
    }
    if (coverCount == 0)
        return nullptr;
    int candidate = 0;
    for (const GifFrame* frame = frames; frame->next && !candidate; frame = frame->next) {
        const Coverage role =
            CoverageOf(frame, canvasWidth, canvasHeight, palette, count, fillFlag);
        candidate = role.writes && Contains(bounds, role.box);
    }
    if (!candidate)
        return nullptr;

    // The roles in file order, then the column and row edges of every covering frame and
    // of the canvas.
    const size_t coverageBytes = BytesFor(frameCount, sizeof(Coverage));
    const size_t edgeBytes = BytesFor(2 * uint64_t(coverCount + 1), sizeof(int32_t));
    if (!coverageBytes || !edgeBytes || coverageBytes > SIZE_MAX - 2 * edgeBytes)
        return nullptr;
    uint8_t* const hidden = static_cast<uint8_t*>(GifMemAlloc(frameCount, 1));
    uint8_t* const work =
        hidden ? static_cast<uint8_t*>(GifMemAlloc(coverageBytes + 2 * edgeBytes, 0)) : nullptr;
    if (!work) {
        GifMemFree(hidden);
        return nullptr;
    }
    Coverage* const coverage = reinterpret_cast<Coverage*>(work);
    int32_t* const xs = reinterpret_cast<int32_t*>(work + coverageBytes);
    int32_t* const ys = reinterpret_cast<int32_t*>(work + coverageBytes + edgeBytes);
    size_t at = 0;
    for (const GifFrame* frame = frames; frame; frame = frame->next, at++)
        coverage[at] = CoverageOf(frame, canvasWidth, canvasHeight, palette, count, fillFlag);
    const int marked =
        MarkHiddenFrames(coverage, frameCount, canvasWidth, canvasHeight, xs, ys, hidden);
    GifMemFree(work);
    if (!marked) {
        GifMemFree(hidden);
        return nullptr;
    }
    return hidden;
}
