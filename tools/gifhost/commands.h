// The host tool's commands, each as the work on one file (see batch.h), and what they
// share.
#ifndef TOOLS_GIFHOST_COMMANDS_H
#define TOOLS_GIFHOST_COMMANDS_H

#include "host/filter_module.h"
#include "tools/gifhost/tool_common.h"

#include <string>
#include <vector>

// GetImageInfo on the file's bytes, and a description of the stream block by block.
void InfoFile(const FilterModule* module, const ToolOptions& options, FileReport* report);

// ConvertBufToBmp on the file's bytes; writes the bitmap as BMP and, where supported,
// PNG.
void ConvertFile(const FilterModule* module, const ToolOptions& options, FileReport* report);

// ImportGR on the path, as a host does (standard input through a temporary file); writes
// the metafile as a placeable .wmf and, on request, the picture drawn back from it.
void ImportFile(const FilterModule* module, const ToolOptions& options, FileReport* report);

// Draws a placeable .wmf file back into pixels through SetMetaFileBitsEx and
// PlayMetaFile, and writes the picture as BMP (and PNG where supported or asked).
void PlayFile(const FilterModule* module, const ToolOptions& options, FileReport* report);

// Plays metafile onto a white report->width x report->height 24-bit DIB section and
// writes the picture in the forms options ask, as FILE.wmf.bmp and FILE.wmf.png where
// the command's metafile FILE.wmf is or would be written.
void DrawMetafileBack(const ToolOptions& options, HMETAFILE metafile, FileReport* report);

// What went wrong with bytes that the filter refused with status, in plain words.
std::string DiagnoseFailure(const FilterModule* module, const std::vector<uint8_t>& bytes,
                            FilterStatus status);

// The version of the loaded module: its version resource on Windows, the version the
// tool was built with elsewhere (the module carries none there).
std::string ModuleVersion(const FilterModule* module);

#endif
