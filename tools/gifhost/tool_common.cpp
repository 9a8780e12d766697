// Shared pieces of the host tool's commands.
#include "tools/gifhost/tool_common.h"

#include "tools/gifhost/json_text.h"

#include "tools/gifhost/status_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

// Turns command-line inputs into a file list, names and writes the outputs, and prints one report
// per file. ExpandInputs comes first, OutputPath then names each result, WriteWholeFile stores it
// and PrintReport shows the FileReport that was filled in along the way. The functions keep no
// state between calls; what they share is this name, compared by value wherever a path may mean a
// standard stream. Writers return 0 and set *error on failure.
const char kStandardStream[] = "-";

namespace {

// Paths, statuses and messages: their bytes pass through.
std::string JsonString(const std::string& text) {
    return JsonText(text, JSON_BYTES_AS_UTF8);
}

// False also when stat fails, so a path that does not exist is treated as a file: ExpandInputs
// passes it on unchanged.
bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes one level only and returns no result; if the folder is not there afterwards,
// WriteWholeFile reports that it cannot create the file.
void MakeFolder(const std::string& path) {
#ifdef _WIN32
    mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0777);
#endif
}

// True when name ends with extension (given in lower case), in any case.
bool HasExtension(const std::string& name, const std::string& extension) {
    // With <= a file named just ".gif" does not match, since nothing would come before the
    // extension.
    if (name.size() <= extension.size())
        return false;
    std::string tail = name.substr(name.size() - extension.size());
    // Lowers only A to Z by hand, so the result does not depend on the locale: "A.GIF" matches
    // ".gif".
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tail == extension;
}

std::string Canvas(const FileReport& report) {
    return "canvas " + std::to_string(report.width) + " x " + std::to_string(report.height) + ", " +
           std::to_string(report.resolution) + " dpi";
}

} // namespace

void MakeBinary(FILE* stream) {
#ifdef _WIN32
    // In text mode Windows writes each 0x0A byte as 0x0D 0x0A, which would corrupt a picture.
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool ReportSucceeded(const FileReport& report) {
    // status has a meaning only when call is set, so it is not looked at otherwise. A problem
    // fails the file even if the export gave FLT_OK.
    return report.problem.empty() && (!report.call || report.status == FLT_OK);
}

int WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    if (path == kStandardStream) {
        MakeBinary(stdout);
        // Output is buffered, so a full disk or closed pipe may show only at the flush; without it
        // the write could be taken as done.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            *error = "cannot write to standard output";
            return 0;
        }
        return 1;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return 0;
    }
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closed before the byte count is judged, so the file is released on failure too. fclose
    // writes out the last buffered bytes, so its result counts as part of the write.
    int closed = std::fclose(file);
    if (written != bytes.size() || closed != 0) {
        *error = "cannot write " + path;
        return 0;
    }
    return 1;
}

int WriteTemporaryFile(const std::vector<uint8_t>& bytes, std::string* path, std::string* error) {
#ifdef _WIN32
    char folder[MAX_PATH + 1], name[MAX_PATH + 1];
    // With 0 as its third argument GetTempFileNameA picks an unused name and creates the file,
    // which reserves it.
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "gif", 0, name)) {
        *error = "cannot make a temporary file for standard input";
        return 0;
    }
    *path = name;
#else
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/gifhost-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error =
            std::string("cannot make a temporary file for standard input: ") + std::strerror(errno);
        return 0;
    }
    // mkstemp has already created the file, so the name stays taken; the descriptor is not needed
    // because WriteWholeFile opens the path again.
    close(fd);
    *path = name.data();
#endif
    if (!WriteWholeFile(*path, bytes, error)) {
        // The file exists by now even if nothing was written, so it is removed here and a failed
        // call leaves the caller nothing to clean up.
        std::remove(path->c_str());
        return 0;
    }
    return 1;
}

bool PathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs,
                                      const char* extension) {
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        // Kept in the place where it was given, "-" included, whatever its extension.
        if (!IsFolder(input)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        if (DIR* dir = opendir(input.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                // Judged by name alone and without going into subfolders. A folder with no match,
                // or one that cannot be opened, adds nothing to the list.
                if (HasExtension(name, extension))
                    found.push_back(input + "/" + name);
            }
            closedir(dir);
        }
        // readdir gives no fixed order. Sorting each folder by itself makes runs repeatable and
        // still keeps the order of the inputs.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// "pics/a.b.gif" with ".bmp" gives "pics/a.b.bmp", or "out/a.b.bmp" when the output folder is
// "out". Creates that folder if it is missing, so a call can change the disk.
std::string OutputPath(const ToolOptions& options, const std::string& input,
                       const char* extension) {
    if (options.outputDir == kStandardStream)
        return kStandardStream;
    if (!options.outputDir.empty() && !IsFolder(options.outputDir))
        MakeFolder(options.outputDir);
    size_t slash = input.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "" : input.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    if (input == kStandardStream)
        name = "stdin";
    size_t dot = name.rfind('.');
    // A leading dot belongs to the name: ".gif" becomes ".gif.bmp" and not a bare ".bmp".
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    if (!options.outputDir.empty())
        dir = options.outputDir + "/";
    return dir + name + extension;
}

void PrintReport(const ToolOptions& options, const FileReport& report, size_t index, size_t count) {
    const bool succeeded = ReportSucceeded(report);
    const std::string shownPath = report.path == kStandardStream ? "standard input" : report.path;
    // The JSON form leaves out index, count and details; each object takes one line, so a reader
    // can split the output at line ends.
    if (options.json) {
        std::string line = "{\"file\":" + JsonString(report.path);
        // Without a call there is no status to show, so both members are left out and "problem"
        // has to explain the failure.
        if (report.call) {
            line += ",\"status\":" + JsonString(StatusName(report.status));
            line += ",\"code\":" + std::to_string(report.status);
        }
        line += std::string(",\"ok\":") + (succeeded ? "true" : "false");
        line += ",\"width\":" + std::to_string(report.width);
        line += ",\"height\":" + std::to_string(report.height);
        line += ",\"resolution\":" + std::to_string(report.resolution);
        line += ",\"written\":[";
        for (size_t i = 0; i < report.written.size(); i++)
            line += (i ? "," : "") + JsonString(report.written[i]);
        line += "]";
        if (!report.problem.empty())
            line += ",\"problem\":" + JsonString(report.problem);
        // Already formatted members without braces; only the separating comma is added.
        if (!report.jsonFields.empty())
            line += "," + report.jsonFields;
        std::fprintf(options.reports, "%s}\n", line.c_str());
        std::fflush(options.reports);
        return;
    }
    std::string line;
    if (count > 1)
        line = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";
    line += shownPath + ": ";
    // Three outcomes: success with canvas and files; the export succeeded but a later step failed,
    // so both are told; otherwise the problem, followed by the export's status if one was called.
    // A success reads "[2/5] a.gif: canvas 10 x 20, 96 dpi, wrote a.bmp".
    if (succeeded) {
        line += Canvas(report);
        for (const std::string& out : report.written)
            line += ", wrote " + (out == kStandardStream ? std::string("standard output") : out);
    } else if (report.call && report.status == FLT_OK) {
        // The export did its part; what failed is the tool's own writing.
        line += std::string(report.done) + " (" + Canvas(report) + "), but " + report.problem;
        if (report.outputFailed)
            line += "; write into a folder you can write to with -o DIR";
    } else {
        line += report.problem;
        if (report.call)
            line += std::string(" [") + report.call + ": " + StatusName(report.status) + " " +
                    std::to_string(report.status) + "]";
    }
    std::fprintf(options.reports, "%s\n", line.c_str());
    for (const std::string& detail : report.details)
        std::fprintf(options.reports, "  %s\n", detail.c_str());
    // Flushed per file so that progress shows while later files are still being worked on, even
    // when the output goes to a pipe.
    std::fflush(options.reports);
}
