// gifhost import: ImportGR on each path exactly as a host calls it; the metafile it
// hands over is saved as a placeable .wmf and, on request, drawn back into pixels.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/image_writers.h"
#include "tools/gifhost/wmf_file.h"

#include <cstdio>
#include <cstring>

namespace {

// The host's record: 12 bytes of its own, then the path and its terminating zero.
std::vector<uint8_t> MakeImportSource(const std::string& path) {
    std::vector<uint8_t> source(12 + path.size() + 1, 0);
    std::memcpy(source.data() + 12, path.c_str(), path.size() + 1);
    return source;
}

int MetafileBytes(HMETAFILE metafile, std::vector<uint8_t>* bytes) {
    UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    if (size == 0)
        return 0;
    bytes->resize(size);
    return GetMetaFileBitsEx(metafile, size, bytes->data()) == size;
}

void SaveMetafile(const ToolOptions& options, HMETAFILE metafile, FileReport* report) {
    std::vector<uint8_t> bytes, file;
    if (!MetafileBytes(metafile, &bytes)) {
        report->problem = "the metafile's bytes cannot be read";
        return;
    }
    if (options.writeWmf) {
        if (!MakePlaceableWmf(bytes, report->width, report->height, report->resolution, &file)) {
            report->problem = "the picture is too large for a placeable metafile header";
            return;
        }
        std::string path = OutputPath(options, report->path, ".wmf");
        std::string error;
        if (!WriteWholeFile(path, file, &error)) {
            report->problem = error;
            report->outputFailed = 1;
            return;
        }
        report->written.push_back(path);
    }
    if (options.writePng || options.writeBmp)
        DrawMetafileBack(options, metafile, report);
}

} // namespace

void ImportFile(const FilterModule* module, const ToolOptions& options, FileReport* report) {
    // The host hands over a path: standard input is imported from a temporary copy.
    std::string path = report->path;
    std::vector<uint8_t> bytes;
    if (path == kStandardStream && (!ReadWholeFile(path, &bytes, &report->problem) ||
                                    !WriteTemporaryFile(bytes, &path, &report->problem)))
        return;
    std::vector<uint8_t> source = MakeImportSource(path);
    ImportResult result = {};
    report->call = "ImportGR";
    report->done = "imported";
    report->status =
        module->importGR(1, reinterpret_cast<const ImportSource*>(source.data()), &result, 0);
    if (report->status == FLT_OK) {
        report->width = result.width;
        report->height = result.height;
        report->resolution = result.resolution;
        SaveMetafile(options, result.metafile, report);
        DeleteMetaFile(result.metafile);
    } else {
        // The import reports every failed conversion alike; look closer for the user.
        std::string error;
        report->problem = bytes.size() || ReadWholeFile(path, &bytes, &error)
                              ? DiagnoseFailure(module, bytes, report->status)
                              : error;
    }
    if (path != report->path)
        std::remove(path.c_str());
}
