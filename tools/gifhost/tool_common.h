// Pieces shared by the host tool's commands: options, file reading and writing (with
// "-" for standard input and output), output naming and the per-file report.
#ifndef TOOLS_GIFHOST_TOOL_COMMON_H
#define TOOLS_GIFHOST_TOOL_COMMON_H

#include "gifimport.h"
#include "host/filter_module.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The name that stands for standard input among the files, and for standard output
// as the output folder.
extern const char kStandardStream[];

struct ToolOptions {
    const char* modulePath;
    std::vector<std::string> inputs; // files, or folders whose *.gif files are taken
    std::string outputDir;           // empty: write next to each input; "-": standard output
    int json;                        // one JSON object per file instead of text
    int writeBmp;
    int writePng;
    int writeWmf;
    unsigned jobs; // files handled at once
    FILE* reports; // where report lines go: standard output, or standard error when the
                   // picture itself goes to standard output
};

// One file's outcome, as the report shows it.
struct FileReport {
    std::string path;
    const char* call;    // the export called for the file, null when none was
    const char* done;    // what a successful call did: "imported", "converted", ...
    FilterStatus status; // the export's status, when call is set
    std::string problem; // what went wrong, in plain words
    int outputFailed;    // the call succeeded, writing its results did not
    int32_t width, height, resolution;
    std::vector<std::string> written; // output files
    std::vector<std::string> details; // further lines under the report's line
    std::string jsonFields;           // further members of the JSON object
};

// True when the file succeeded: its call (if any) gave FLT_OK and nothing went wrong.
bool ReportSucceeded(const FileReport& report);

// Makes a standard stream carry bytes unchanged, also on Windows.
void MakeBinary(FILE* stream);

// The most bytes the filter takes in one buffer: its sizes are 32-bit.
const uint64_t kLargestInput = 0xFFFFFFFFu;

// Reads a whole regular file, or standard input for "-", of at most kLargestInput
// bytes; returns 0 with a reason in *error. Anything else a path may name (a folder, a
// FIFO or pipe, a device, a console, a socket) is refused before a byte is read, and
// without waiting for the other end of a FIFO.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Writes bytes to path, or to standard output for "-"; returns 0 with a reason in *error.
int WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Writes bytes into a new temporary file and returns its path in *path; 0 with a reason
// in *error when it cannot. The caller removes the file.
int WriteTemporaryFile(const std::vector<uint8_t>& bytes, std::string* path, std::string* error);

// True when path names an existing file or folder.
bool PathExists(const std::string& path);

// The inputs with every folder replaced by its files of the given extension (".gif",
// or ".wmf" for play; any case), sorted by name.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs,
                                      const char* extension);

// Where an output for input goes: input's name with its extension replaced by
// extension, in the output folder when one was given, else beside the input; "-" when
// the output goes to standard output. Standard input's outputs are named "stdin".
std::string OutputPath(const ToolOptions& options, const std::string& input, const char* extension);

// Prints the report of one file to options.reports: "[i/n] " progress when n > 1, then
// the path and the canvas and files written, or what went wrong in plain words with the
// export's status after it; the details below. Or one JSON object.
void PrintReport(const ToolOptions& options, const FileReport& report, size_t index, size_t count);

#endif
