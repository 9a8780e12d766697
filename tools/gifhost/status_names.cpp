// The status table of the host tool; the filter itself carries no texts.
#include "tools/gifhost/status_names.h"

namespace {

// Turns a filter status into its symbolic name or a short explanation for the tool's messages.
// Both public functions look the value up in one table through Find and supply their own fallback
// when it returns null, so an unlisted status still yields printable text.
struct StatusText {
    FilterStatus status;
    const char* name;
    const char* meaning;
};

const StatusText kStatusTexts[] = {
    {FLT_OK, "FLT_OK", "success"},
    {FLT_ERR_ARGS, "FLT_ERR_ARGS", "bad arguments, unreadable file or failed conversion"},
    {FLT_ERR_READ, "FLT_ERR_READ", "the file could not be read in full"},
    {FLT_ERR_MEMORY, "FLT_ERR_MEMORY", "out of memory or graphics resources"},
    {FLT_ERR_INTERNAL, "FLT_ERR_INTERNAL", "internal error"},
    {FLT_ERR_FORMAT, "FLT_ERR_FORMAT",
     "not a GIF, a damaged stream, no image, or a frame outside the canvas"},
    {FLT_ERR_FAULT, "FLT_ERR_FAULT", "a processor fault was caught while decoding"},
};

// Scans the table in order. The pointer refers to static storage, so it stays valid; null means
// there is no entry.
const StatusText* Find(FilterStatus status) {
    for (const StatusText& text : kStatusTexts) {
        if (text.status == status)
            return &text;
    }
    return nullptr;
}

} // namespace

const char* StatusName(FilterStatus status) {
    const StatusText* text = Find(status);
    return text ? text->name : "unknown status";
}

const char* StatusMeaning(FilterStatus status) {
    const StatusText* text = Find(status);
    return text ? text->meaning : "a status this tool does not know";
}
