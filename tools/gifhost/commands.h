// The host tool's commands. Each runs over the expanded inputs, prints one report per
// file, adds the files that failed to *failed and returns 1 when every file succeeded.
#ifndef TOOLS_GIFHOST_COMMANDS_H
#define TOOLS_GIFHOST_COMMANDS_H

#include "host/filter_module.h"
#include "tools/gifhost/tool_common.h"

#include <string>
#include <vector>

// GetImageInfo on each file's bytes.
int RunInfo(const FilterModule* module, const ToolOptions& options,
            const std::vector<std::string>& files, size_t* failed);

// ConvertBufToBmp on each file's bytes; writes the bitmap as BMP and, where supported,
// PNG.
int RunConvert(const FilterModule* module, const ToolOptions& options,
               const std::vector<std::string>& files, size_t* failed);

// ImportGR on each path, as a host does; writes the metafile as a placeable .wmf and,
// on request, the picture drawn back from it as PNG or BMP.
int RunImport(const FilterModule* module, const ToolOptions& options,
              const std::vector<std::string>& files, size_t* failed);

// Draws a placeable .wmf file back into pixels through SetMetaFileBitsEx and
// PlayMetaFile, and writes the picture as BMP (and PNG where supported or asked).
int RunPlay(const ToolOptions& options, const std::vector<std::string>& files, size_t* failed);

// Plays metafile onto a white report->width x report->height 24-bit DIB section and
// writes the picture in the forms options ask, beside report->path.
void DrawMetafileBack(const ToolOptions& options, HMETAFILE metafile, FileReport* report);

// What went wrong with bytes that the filter refused with status, in plain words.
std::string DiagnoseFailure(const FilterModule* module, const std::vector<uint8_t>& bytes,
                            FilterStatus status);

#endif
