// gifhost info: what GetImageInfo says of each file, and what its stream holds.
#include "tools/gifhost/commands.h"

#include "tools/gifhost/stream_description.h"

void InfoFile(const FilterModule* module, const ToolOptions&, FileReport* report) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(report->path, &bytes, &report->problem))
        return;
    // Zeros to start with, so that the report holds defined numbers even if the call fails without
    // filling them in.
    int32_t canvas[2] = {0, 0};
    int32_t resolution = 0;
    report->call = "GetImageInfo";
    report->status = module->getImageInfo(bytes.empty() ? nullptr : bytes.data(),
                                          uint32_t(bytes.size()), canvas, &resolution);
    report->width = canvas[0];
    report->height = canvas[1];
    report->resolution = resolution;
    StreamDescription description;
    // Tried whatever the status, so that a file the filter refuses can still be described as far
    // as its stream can be read.
    if (DescribeStream(bytes, &description)) {
        report->details = DescriptionLines(description);
        report->jsonFields = DescriptionJson(description);
    }
    if (report->status != FLT_OK)
        report->problem = DiagnoseFailure(module, bytes, report->status);
}
