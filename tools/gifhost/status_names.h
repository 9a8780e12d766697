// Names and plain-language explanations of the filter's status codes, for messages.
#ifndef TOOLS_GIFHOST_STATUS_NAMES_H
#define TOOLS_GIFHOST_STATUS_NAMES_H

#include "gifimport.h"

// "FLT_ERR_FORMAT" and the like; "unknown status" for a value outside the set.
const char* StatusName(FilterStatus status);

// What the status means for the user, in a few words.
const char* StatusMeaning(FilterStatus status);

#endif
