// The module's private heap, from which all working memory of the filter comes.
#ifndef FILTER_FILTER_HEAP_H
#define FILTER_FILTER_HEAP_H

#include "filter/win32.h"

// Created at process attach and destroyed at process detach by DllMain, its only
// writer; null while the module is not loaded.
extern HANDLE FilterHeap;

#endif
