// gifhost: a stand-in for the host editor. It loads the filter module the way a host
// does and runs the filter's exports on GIF files.
#include "host/filter_module.h"
#include "tools/gifhost/commands.h"
#include "tools/gifhost/image_writers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef GIFHOST_SAMPLE
#define GIFHOST_SAMPLE "tests/data/sample.gif"
#endif

namespace {

const char kUsage[] =
    "usage: gifhost [COMMAND] [OPTIONS] [FILE.gif | FOLDER ...]\n"
    "\n"
    "Loads the GIF import filter as a host does and runs it on each file (a folder\n"
    "stands for the .gif files in it). With no file it imports the project's "
    "sample,\n" GIFHOST_SAMPLE ", and writes the results next to it.\n"
    "\n"
    "commands:\n"
    "  import   (default) ImportGR on the path, as the host editor calls it; writes the\n"
    "           metafile as FILE.wmf (placeable header, 96 units per inch) and, with\n"
    "           --png or --bmp, the picture drawn back from that metafile\n"
    "  convert  ConvertBufToBmp on the file's bytes; writes the bitmap as FILE.bmp and,\n"
    "           where this build has libpng, FILE.png (or only what --bmp/--png ask)\n"
    "  info     GetImageInfo on the file's bytes: canvas size and resolution\n"
    "  play     draws FILE.wmf files (placeable, as import writes them) back into pixels\n"
    "           with the platform's PlayMetaFile; writes FILE.bmp and, where this build\n"
    "           has libpng, FILE.png (or only what --bmp/--png ask)\n"
    "\n"
    "options:\n"
    "  --png, --bmp       pictures to write (see the commands)\n"
    "  -o, --output DIR   write into DIR instead of beside each file\n"
    "  --json             one JSON object per file instead of a line of text\n"
    "  --module PATH      load the filter from PATH instead of the one beside gifhost\n"
    "  -h, --help         this text\n"
    "\n"
    "Each file gets one line: the status by name and number (FLT_OK (0) on success),\n"
    "the canvas width x height and resolution, the files written, or what went wrong.\n"
    "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage or\n"
    "loading error.\n";

enum Command { COMMAND_IMPORT, COMMAND_CONVERT, COMMAND_INFO, COMMAND_PLAY };

int UsageError(const char* message, const char* arg) {
    std::fprintf(stderr, "gifhost: %s%s\nTry 'gifhost --help'.\n", message, arg);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    ToolOptions options = {};
    options.modulePath = DefaultFilterModulePath();
    Command command = COMMAND_IMPORT;
    int sawCommand = 0, askedBmp = 0, askedPng = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!std::strcmp(arg, "--module") || !std::strcmp(arg, "-o") ||
                   !std::strcmp(arg, "--output")) {
            if (i + 1 >= argc)
                return UsageError("missing value after ", arg);
            if (arg[1] == '-' && arg[2] == 'm')
                options.modulePath = argv[++i];
            else
                options.outputDir = argv[++i];
        } else if (!std::strcmp(arg, "--json")) {
            options.json = 1;
        } else if (!std::strcmp(arg, "--bmp")) {
            askedBmp = 1;
        } else if (!std::strcmp(arg, "--png")) {
            if (!PngSupported())
                return UsageError("this build writes no PNG files; use --bmp", "");
            askedPng = 1;
        } else if (!sawCommand && options.inputs.empty() &&
                   (!std::strcmp(arg, "import") || !std::strcmp(arg, "convert") ||
                    !std::strcmp(arg, "info") || !std::strcmp(arg, "play"))) {
            command = !std::strcmp(arg, "import")    ? COMMAND_IMPORT
                      : !std::strcmp(arg, "convert") ? COMMAND_CONVERT
                      : !std::strcmp(arg, "info")    ? COMMAND_INFO
                                                     : COMMAND_PLAY;
            sawCommand = 1;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return UsageError("unknown option ", arg);
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (options.inputs.empty()) {
        options.inputs.push_back(GIFHOST_SAMPLE);
        // The run without arguments shows the whole job: metafile and picture.
        if (!askedBmp && !askedPng) {
            askedPng = PngSupported();
            askedBmp = !askedPng;
        }
    }
    options.writeWmf = 1;
    if ((command == COMMAND_CONVERT || command == COMMAND_PLAY) && !askedBmp && !askedPng) {
        askedBmp = 1;
        askedPng = PngSupported();
    }
    options.writeBmp = askedBmp;
    options.writePng = askedPng;

    std::vector<std::string> files = ExpandInputs(options.inputs);
    if (files.empty())
        return UsageError("no .gif files found in ", options.inputs[0].c_str());

    FilterModule module;
    char error[256];
    if (!LoadFilterModule(options.modulePath, &module, error)) {
        std::fprintf(stderr, "gifhost: %s\n", error);
        return 2;
    }
    int allGood = 0;
    size_t failed = 0;
    switch (command) {
    case COMMAND_IMPORT:
        allGood = RunImport(&module, options, files, &failed);
        break;
    case COMMAND_CONVERT:
        allGood = RunConvert(&module, options, files, &failed);
        break;
    case COMMAND_INFO:
        allGood = RunInfo(&module, options, files, &failed);
        break;
    case COMMAND_PLAY:
        allGood = RunPlay(options, files, &failed);
        break;
    }
    UnloadFilterModule(&module);
    if (files.size() > 1 && !options.json)
        std::printf("%zu files: %zu succeeded, %zu failed\n", files.size(), files.size() - failed,
                    failed);
    return allGood ? 0 : 1;
}
