// Pieces shared by the host tool's commands: options, file reading, output naming and
// the per-file report line (plain or JSON).
#ifndef TOOLS_GIFHOST_TOOL_COMMON_H
#define TOOLS_GIFHOST_TOOL_COMMON_H

#include "filter/filter_status.h"
#include "host/filter_module.h"

#include <cstdint>
#include <string>
#include <vector>

struct ToolOptions {
    const char* modulePath;
    std::vector<std::string> inputs; // files, or folders whose *.gif files are taken
    std::string outputDir;           // empty: write next to each input
    int json;                        // one JSON object per file instead of text
    int writeBmp;
    int writePng;
    int writeWmf;
};

// One file's outcome, as the report line shows it.
struct FileReport {
    std::string path;
    FilterStatus status;
    int haveStatus;      // 0 when the filter was never called (the file could not be read)
    std::string problem; // what went wrong, in plain words, when not FLT_OK
    int32_t width, height, resolution;
    std::vector<std::string> written; // output files
};

// Reads a whole file; returns 0 with a reason in *error when it cannot.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes bytes to path; returns 0 with a reason in *error when it cannot.
int WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The inputs with every folder replaced by its *.gif files, sorted by name.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs);

// Where an output for input goes: input's name with its extension replaced by
// extension, in the output folder when one was given, else beside the input.
std::string OutputPath(const ToolOptions& options, const std::string& input, const char* extension);

// Prints the report of one file: "[i/n] " progress when n > 1, then the status by name
// and number, the size and the files written; or one JSON object.
void PrintReport(const ToolOptions& options, const FileReport& report, size_t index, size_t count);

#endif
