// gifhost: a stand-in for the host editor. It loads the filter module the way a host
// does and runs the filter's exports on GIF files.
#include "host/filter_module.h"
#include "tools/gifhost/batch.h"
#include "tools/gifhost/commands.h"
#include "tools/gifhost/image_writers.h"

#include "gifimport_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Printed whole to standard output by --help; a usage error prints only its own line and a pointer
// to --help, on standard error. Which command takes which option is enforced by kOptions, so a
// change there has to be made in this text too.
const char kUsage[] =
    "usage: gifhost [COMMAND] [OPTIONS] [FILE.gif | FOLDER | - ...]\n"
    "\n"
    "Loads the GIF import filter as a host does and runs it on each file (a folder\n"
    "stands for the .gif files in it, or the .wmf files for play; - for standard\n"
    "input, whose outputs are named stdin.wmf, stdin.bmp and so on). With no file it\n"
    "imports the bundled sample, sample.gif in gifhost's own folder, and writes the\n"
    "results into the current folder (or -o DIR), as it would for any file.\n"
    "\n"
    "commands:\n"
    "  import   (default) ImportGR on the path, as the host editor calls it; writes the\n"
    "           metafile as FILE.wmf (placeable header, 96 units per inch) and, with\n"
    "           --png or --bmp, the picture drawn back from that metafile as\n"
    "           FILE.wmf.png or FILE.wmf.bmp\n"
    "  convert  ConvertBufToBmp on the file's bytes; writes the bitmap as FILE.bmp and,\n"
    "           where this build has libpng, FILE.png (or only what --bmp/--png ask)\n"
    "  info     GetImageInfo on the file's bytes: canvas size and resolution, then what\n"
    "           the stream holds: version, logical screen, colour tables, every frame,\n"
    "           loop count, comments, why the canvas grew and where the stream breaks;\n"
    "           writes nothing\n"
    "  play     draws FILE.wmf files (placeable, as import writes them) back into pixels\n"
    "           with the platform's PlayMetaFile; writes FILE.wmf.bmp and, where this\n"
    "           build has libpng, FILE.wmf.png (or only what --bmp/--png ask)\n"
    "\n"
    "options (a command refuses those it does not take):\n"
    "  --png, --bmp       pictures to write (see the commands; not for info)\n"
    "  -o, --output DIR   write into DIR instead of beside each file (not for info);\n"
    "                     for convert of one file into one picture format, - writes\n"
    "                     it to standard output\n"
    "  -j, --jobs N       handle N files at once (default: one per processor)\n"
    "  --json             one JSON object per file instead of a line of text\n"
    "  --module PATH      load the filter from PATH instead of the one beside gifhost\n"
    "                     (not for play, which draws without the filter)\n"
    "  --version          the versions of gifhost and of the filter module\n"
    "  -h, --help         this text\n"
    "\n"
    "Each file gets a line: the canvas width x height and resolution and the files\n"
    "written, or what went wrong, with the export's status after it in brackets.\n"
    "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage or\n"
    "loading error.\n";

// A command is known by its index here: main uses it to pick from kTasks and to form the command's
// bit, so new names go at the end, with a task and a bit added in the same place.
const char* const kCommands[] = {"import", "convert", "info", "play"};
const FileTask kTasks[] = {ImportFile, ConvertFile, InfoFile, PlayFile};
// Each value is 1 shifted by the command's index in kCommands: play is at index 3, so its bit is 1
// << 3 = 8.
const unsigned kImport = 1, kConvert = 2, kInfo = 4, kPlay = 8;
const unsigned kEveryCommand = kImport | kConvert | kInfo | kPlay;

// The options of the commands, and which commands take each: one given to a command
// that does not take it is refused, not accepted and ignored. --help and --version
// stand for commands of their own and are not here.
struct CommandOption {
    const char* shortName; // null when there is none
    const char* longName;
    int takesValue;
    unsigned commands;       // the commands that take it, one bit each in kCommands order
    // Appended to the refusal message, so it may be null only in a row that takes every command,
    // where no refusal can occur.
    const char* whyNotOther; // why the other commands do not
};
// The rows stand in the order of the enum below, because main compares the row index with kJson,
// kModule and the others.
const CommandOption kOptions[] = {
    {nullptr, "--png", 0, kImport | kConvert | kPlay, "it writes no pictures"},
    {nullptr, "--bmp", 0, kImport | kConvert | kPlay, "it writes no pictures"},
    {"-o", "--output", 1, kImport | kConvert | kPlay, "it writes nothing"},
    {"-j", "--jobs", 1, kEveryCommand, nullptr},
    {nullptr, "--json", 0, kEveryCommand, nullptr},
    {nullptr, "--module", 1, kImport | kConvert | kInfo,
     "it draws metafiles with the platform's playback, not with the filter"},
};
const int kOptionCount = int(sizeof kOptions / sizeof kOptions[0]);
enum { kPng, kBmp, kOutput, kJobs, kJson, kModule }; // kOptions' rows

// The option that arg names, or -1.
int OptionNamed(const char* arg) {
    // Names match whole, so a value must be an argument of its own: "-j4" and "--output=DIR" match
    // no row and end as unknown options.
    for (int o = 0; o < kOptionCount; o++) {
        const CommandOption& option = kOptions[o];
        if ((option.shortName && !std::strcmp(arg, option.shortName)) ||
            !std::strcmp(arg, option.longName))
            return o;
    }
    return -1;
}

// Returns the exit status for usage errors, so that main can report and leave in one return
// statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "gifhost: %s\nTry 'gifhost --help'.\n", message.c_str());
    return 2;
}

// The folder of the running program, with its trailing separator.
std::string ProgramFolder() {
#ifdef _WIN32
    char self[MAX_PATH + 1] = {};
    // On failure the length is 0, which gives an empty path and then an empty folder, so the
    // sample is looked for in the current folder.
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, n);
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
#else
    char self[4096];
    // readlink writes no terminating zero and returns -1 on failure, so the string is built from
    // the checked length and not from the buffer alone.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
#endif
}

// A word that cannot be a file name the user meant: no extension, no folder, and not
// "-", which is standard input.
bool LooksLikeACommand(const char* arg) {
    // A mistyped "covnert" gets the list of commands, while "covnert.gif" or "pics/covnert" is
    // kept as an input and fails later, if at all, as a file.
    return std::strcmp(arg, kStandardStream) != 0 && !std::strpbrk(arg, "./\\") && !PathExists(arg);
}

// The current folder, where a run without files writes its results.
std::string CurrentFolder() {
    char folder[4096];
#ifdef _WIN32
    DWORD n = GetCurrentDirectoryA(sizeof(folder), folder);
    // When the buffer is too small the call returns the size it needs, so a length of
    // sizeof(folder) or more means that the buffer holds no path.
    return n > 0 && n < sizeof(folder) ? std::string(folder, n) : std::string(".");
#else
    return getcwd(folder, sizeof(folder)) ? std::string(folder) : std::string(".");
#endif
}

int PrintVersion(const char* modulePath) {
    // Printed before the load, so the tool's own version appears even when the module cannot be
    // loaded.
    std::printf("gifhost %s\n", GIFIMPORT_VERSION);
    FilterModule module;
    char error[256];
    if (!LoadFilterModule(modulePath, &module, error)) {
        std::printf("filter module: %s\n", error);
        return 2;
    }
    // The version is read through the loaded module's handle, so the unload has to follow this
    // line.
    std::printf("filter module %s %s\n", modulePath, ModuleVersion(&module).c_str());
    UnloadFilterModule(&module);
    return 0;
}

} // namespace

// Works in stages: parse the arguments, settle the command, check its options, fill in defaults,
// expand the inputs, then load the module and run the batch. The usage checks all come before the
// load, so a wrong command line fails with status 2 without touching the filter.
int main(int argc, char** argv) {
    ToolOptions options = {};
    options.modulePath = DefaultFilterModulePath();
    options.reports = stdout;
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; one job is then used.
    options.jobs = processors ? processors : 1;
    // A command of -1 means that none has been settled yet, by name or by a first file.
    int command = -1, askedVersion = 0;
    const char* given[kOptionCount] = {}; // each option as the user wrote it, if given
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const int option = OptionNamed(arg);
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!std::strcmp(arg, "--version")) {
            // Only noted here, so that a --module given after --version still decides which module
            // is asked.
            askedVersion = 1;
        } else if (option >= 0) {
            // A repeated option keeps its last spelling, and its last value replaces the earlier
            // one.
            given[option] = arg;
            if (!kOptions[option].takesValue) {
                if (option == kJson)
                    options.json = 1;
                continue;
            }
            if (i + 1 >= argc)
                return UsageError(std::string("missing value after ") + arg);
            // The next argument is taken whatever it looks like: that lets "-o -" name standard
            // output, and it also makes "-o --json" name a folder called --json.
            const char* value = argv[++i];
            if (option == kModule) {
                options.modulePath = value;
            } else if (option == kOutput) {
                options.outputDir = value;
            } else {
                char* end = nullptr;
                const long jobs = std::strtol(value, &end, 10);
                // The end pointer catches trailing text, as in "8x", and the first test catches an
                // empty value. A number too large for a long comes back as the largest long, which
                // the upper bound refuses.
                if (*value == '\0' || *end != '\0' || jobs < 1 || jobs > 1024)
                    return UsageError(std::string("the number of jobs must be 1 to 1024, not ") +
                                      value);
                options.jobs = unsigned(jobs);
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            // A lone "-" passes this test and goes on as an input, standard input.
            return UsageError(std::string("unknown option ") + arg);
        } else if (command < 0 && options.inputs.empty()) {
            // Command names are looked for only until a command or an input is settled: in
            // "convert info", the second word is a file.
            for (int c = 0; c < 4; c++)
                if (!std::strcmp(arg, kCommands[c]))
                    command = c;
            if (command >= 0)
                continue;
            if (LooksLikeACommand(arg))
                return UsageError(std::string("unknown command '") + arg +
                                  "'; the commands are import, convert, info and play");
            // The first file settles the command as import, so a command name after it is read as
            // another input.
            command = 0;
            options.inputs.push_back(arg);
        } else {
            options.inputs.push_back(arg);
        }
    }
    if (askedVersion)
        return PrintVersion(options.modulePath);
    if (command < 0)
        command = 0;
    // Checked after the loop because an option may come before its command. For "--png info" the
    // option's mask is 1 + 2 + 8 = 11 and the command's bit is 1 << 2 = 4; they share no bit, so
    // it is refused.
    for (int o = 0; o < kOptionCount; o++) {
        if (given[o] && !(kOptions[o].commands & (1u << command)))
            return UsageError(std::string(kCommands[command]) + " does not take " + given[o] +
                              ": " + kOptions[o].whyNotOther);
    }
    // Kept as 0 or 1, since the check for standard output below adds the two.
    int askedBmp = given[kBmp] != nullptr, askedPng = given[kPng] != nullptr;
    if (askedPng && !PngSupported())
        return UsageError("this build writes no PNG files; use --bmp");
    if (options.inputs.empty()) {
        // The bundled sample, read where it was installed; its results go where the user
        // can write, the current folder unless -o says otherwise, and the report names
        // them with the whole path.
        options.inputs.push_back(ProgramFolder() + "sample.gif");
        // Set after the options were checked against the command, so this default is not taken for
        // an -o from the user.
        if (options.outputDir.empty())
            options.outputDir = CurrentFolder();
    }
    options.writeWmf = 1;
    // The defaults apply only when neither format was named: convert with --bmp writes no PNG, and
    // import without either writes just its metafile.
    if ((kTasks[command] == ConvertFile || kTasks[command] == PlayFile) && !askedBmp && !askedPng) {
        askedBmp = 1;
        askedPng = PngSupported();
    }
    options.writeBmp = askedBmp;
    options.writePng = askedPng;

    const char* extension = kTasks[command] == PlayFile ? ".wmf" : ".gif";
    // Folders are replaced by their files here, so the counts tested below are of files and not of
    // arguments.
    std::vector<std::string> files = ExpandInputs(options.inputs, extension);
    if (files.empty())
        return UsageError(std::string("no ") + extension + " files found in " + options.inputs[0]);
    // The formats are counted after the defaults: a plain "convert -o -" asks for two pictures
    // where PNG is supported and is refused, but for one where it is not, and goes through.
    if (options.outputDir == kStandardStream) {
        // Only one picture can go to standard output; the reports move out of its way.
        if (kTasks[command] != ConvertFile || files.size() != 1 || askedBmp + askedPng != 1)
            return UsageError("-o - writes one picture to standard output: convert one file "
                              "with exactly one of --bmp and --png");
        options.reports = stderr;
    }

    FilterModule module;
    char error[256];
    if (!LoadFilterModule(options.modulePath, &module, error)) {
        std::fprintf(stderr, "gifhost: %s\n", error);
        return 2;
    }
    // The module stays loaded until the whole batch has returned, since the tasks call its
    // exports.
    const size_t failed = RunBatch(&module, options, files, kTasks[command]);
    UnloadFilterModule(&module);
    // Left out with --json, whose output is one object per file and nothing else.
    if (files.size() > 1 && !options.json)
        std::fprintf(options.reports, "%zu files: %zu succeeded, %zu failed\n", files.size(),
                     files.size() - failed, failed);
    return failed == 0 ? 0 : 1;
}
