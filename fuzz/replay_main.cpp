// The plain program that a fuzz target becomes without libFuzzer: it runs the target
// once on every file named on its command line and on every file in every folder named
// there (notes ending in .md excepted), in name order, so that corpora and found
// inputs replay with any compiler. Arguments that start with '-' are ignored, as
// libFuzzer's options. Exits 0 when every input ran, 2 when one cannot be read.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsNote(const std::string& name) {
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// The regular files of a folder, by name; sub-folders are not entered.
bool FilesOf(const std::string& folder, std::vector<std::string>* paths) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string path = folder + "/" + entry->d_name;
        struct stat status;
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && !IsNote(entry->d_name))
            names.push_back(path);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    paths->insert(paths->end(), names.begin(), names.end());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '-')
            continue;
        struct stat status;
        if (stat(arg.c_str(), &status) != 0) {
            std::fprintf(stderr, "%s: no such file or folder\n", arg.c_str());
            return 2;
        }
        if (S_ISDIR(status.st_mode)) {
            if (!FilesOf(arg, &inputs)) {
                std::fprintf(stderr, "%s: cannot list the folder\n", arg.c_str());
                return 2;
            }
        } else {
            inputs.push_back(arg);
        }
    }
    std::vector<uint8_t> bytes;
    for (const std::string& path : inputs) {
        if (!ReadWhole(path, &bytes)) {
            std::fprintf(stderr, "%s: cannot read\n", path.c_str());
            return 2;
        }
        // An exact copy, so that reading past the input leaves the allocation.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
