// The filter module loaded once for the whole API test program, as a host loads it.
#ifndef TESTS_FILTER_LOADED_FILTER_H
#define TESTS_FILTER_LOADED_FILTER_H

#include "host/filter_module.h"

// The module beside the test program; a failure to load ends the program.
const FilterModule& LoadedFilter();

#endif
