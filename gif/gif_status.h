// The decoding core's own statuses. The values are those the filter reports for the
// same conditions, so the layer above passes them on unchanged (it checks that they
// agree); the core names nothing of that layer.
#ifndef GIF_GIF_STATUS_H
#define GIF_GIF_STATUS_H

#include <cstdint>

typedef uint16_t GifStatus;

enum {
    GIF_STATUS_OK = 0,
    GIF_STATUS_MEMORY = 5311,   // working memory could not be had
    GIF_STATUS_INTERNAL = 5317, // a caller passed no frame, frame list, header or canvas
    GIF_STATUS_FORMAT = 5319    // no palette applies, or a frame lies outside the canvas
};

#endif
