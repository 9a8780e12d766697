// gifhost info: what GetImageInfo says of each file.
#include "tools/gifhost/commands.h"

int RunInfo(const FilterModule* module, const ToolOptions& options,
            const std::vector<std::string>& files, size_t* failed) {
    int allGood = 1;
    for (size_t i = 0; i < files.size(); i++) {
        FileReport report = {};
        report.path = files[i];
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(files[i], &bytes, &report.problem)) {
            int32_t canvas[2] = {0, 0};
            int32_t resolution = 0;
            report.status = module->getImageInfo(bytes.empty() ? nullptr : bytes.data(),
                                                 uint32_t(bytes.size()), canvas, &resolution);
            report.haveStatus = 1;
            report.width = canvas[0];
            report.height = canvas[1];
            report.resolution = resolution;
            if (report.status != FLT_OK)
                report.problem = DiagnoseFailure(module, bytes, report.status);
        }
        int ok = report.haveStatus && report.status == FLT_OK;
        allGood &= ok;
        *failed += size_t(!ok);
        PrintReport(options, report, i, files.size());
    }
    return allGood;
}
