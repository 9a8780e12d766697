// Running one command over many files on several threads through the one loaded
// module, with the reports printed in the order of the files.
#ifndef TOOLS_GIFHOST_BATCH_H
#define TOOLS_GIFHOST_BATCH_H

#include "tools/gifhost/tool_common.h"

#include <string>
#include <vector>

// The work of a command on one file: fills the report, whose path is set.
typedef void (*FileTask)(const FilterModule* module, const ToolOptions& options,
                         FileReport* report);

// Runs task on every file, options.jobs at a time, and prints each report as soon as
// those of the files before it are printed. Returns the number of files that failed.
// Files whose outputs would have the same name are done one after another, so that
// the outputs do not depend on the number of jobs.
size_t RunBatch(const FilterModule* module, const ToolOptions& options,
                const std::vector<std::string>& files, FileTask task);

#endif
