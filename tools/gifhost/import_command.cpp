// gifhost import: ImportGR on each path exactly as a host calls it; the metafile it
// hands over is saved as a placeable .wmf and, on request, drawn back into pixels.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/image_writers.h"
#include "tools/gifhost/wmf_file.h"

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
            return;
        }
        report->written.push_back(path);
    }
    if (options.writePng || options.writeBmp)
        DrawMetafileBack(options, metafile, report);
}

} // namespace

int RunImport(const FilterModule* module, const ToolOptions& options,
              const std::vector<std::string>& files, size_t* failed) {
    int allGood = 1;
    for (size_t i = 0; i < files.size(); i++) {
        FileReport report = {};
        report.path = files[i];
        std::vector<uint8_t> source = MakeImportSource(files[i]);
        ImportResult result = {};
        report.status =
            module->importGR(1, reinterpret_cast<const ImportSource*>(source.data()), &result, 0);
        report.haveStatus = 1;
        if (report.status == FLT_OK) {
            report.width = result.width;
            report.height = result.height;
            report.resolution = result.resolution;
            SaveMetafile(options, result.metafile, &report);
            DeleteMetaFile(result.metafile);
        } else {
            // The import reports every failed conversion alike; look closer for the user.
            std::vector<uint8_t> bytes;
            std::string error;
            report.problem = ReadWholeFile(files[i], &bytes, &error)
                                 ? DiagnoseFailure(module, bytes, report.status)
                                 : error;
        }
        int ok = report.status == FLT_OK && report.problem.empty();
        allGood &= ok;
        *failed += size_t(!ok);
        PrintReport(options, report, i, files.size());
    }
    return allGood;
}
