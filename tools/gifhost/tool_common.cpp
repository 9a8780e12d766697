// Shared pieces of the host tool's commands.
#include "tools/gifhost/tool_common.h"

#include "tools/gifhost/status_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", u);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void MakeFolder(const std::string& path) {
#ifdef _WIN32
    mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0777);
#endif
}

bool EndsWithGif(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tail == ".gif";
}

} // namespace

int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
        return 0;
    }
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    int failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        *error = "cannot read the file";
        return 0;
    }
    if (bytes->size() > 0xFFFFFFFFu) {
        *error = "the file is larger than 4 GiB";
        return 0;
    }
    return 1;
}

int WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return 0;
    }
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    int closed = std::fclose(file);
    if (written != bytes.size() || closed != 0) {
        *error = "cannot write " + path;
        return 0;
    }
    return 1;
}

std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs) {
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        if (!IsFolder(input)) {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        if (DIR* dir = opendir(input.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (EndsWithGif(name))
                    found.push_back(input + "/" + name);
            }
            closedir(dir);
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::string OutputPath(const ToolOptions& options, const std::string& input,
                       const char* extension) {
    if (!options.outputDir.empty() && !IsFolder(options.outputDir))
        MakeFolder(options.outputDir);
    size_t slash = input.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "" : input.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    if (!options.outputDir.empty())
        dir = options.outputDir + "/";
    return dir + name + extension;
}

void PrintReport(const ToolOptions& options, const FileReport& report, size_t index, size_t count) {
    // A report without a status comes from a command that calls no export.
    const bool succeeded =
        report.problem.empty() && (!report.haveStatus || report.status == FLT_OK);
    if (options.json) {
        std::string line = "{\"file\":" + JsonString(report.path);
        if (report.haveStatus) {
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
        std::printf("%s}\n", line.c_str());
        std::fflush(stdout);
        return;
    }
    std::string line;
    if (count > 1)
        line = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";
    line += report.path + ": ";
    if (report.haveStatus)
        line += std::string(StatusName(report.status)) + " (" + std::to_string(report.status) + ")";
    if (succeeded || (report.haveStatus && report.status == FLT_OK)) {
        line += std::string(report.haveStatus ? " " : "") + "canvas " +
                std::to_string(report.width) + " x " + std::to_string(report.height) + ", " +
                std::to_string(report.resolution) + " dpi";
        for (const std::string& out : report.written)
            line += ", wrote " + out;
    }
    if (!report.problem.empty())
        line += (report.haveStatus ? ": " : "") + report.problem;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
