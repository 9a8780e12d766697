// The decoding core's own statuses. Those the filter reports for the same conditions
// carry its numbers; the filter maps the core's statuses to its own in one place. The
// core names nothing of that layer.
#ifndef GIF_GIF_STATUS_H
#define GIF_GIF_STATUS_H

#include <cstdint>

typedef uint16_t GifStatus;

enum {
    GIF_STATUS_OK = 0,
    GIF_STATUS_MEMORY = 5311,          // working memory could not be had
    GIF_STATUS_INTERNAL = 5317,        // a caller passed no frame, frame list, header or canvas
    GIF_STATUS_FORMAT = 5319,          // not a GIF, malformed, no image; no palette applies, or a
                                       // frame lies outside the canvas
    GIF_STATUS_NO_FALLBACK_PALETTE = 1 // the fallback palette's memory could not be had
};

#endif
