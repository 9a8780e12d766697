// Reading a command's input whole: a regular file, or standard input, never more than
// the filter takes. A path may name a FIFO, a device or a folder instead, whose read
// would wait for ever or never end: those are refused, saying what they are.
#include "tools/gifhost/tool_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef ERROR_NO_SUCH_DEVICE
#define ERROR_NO_SUCH_DEVICE 433 // "a device which does not exist", missing in mingw's headers
#endif
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string NotARegularFile(const char* kind) {
    return std::string(kind) + ", not a regular file";
}

// Reads stream to its end into *bytes, at most kLargestInput bytes of it.
int ReadStream(FILE* stream, const char* what, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), stream)) > 0) {
        if (bytes->size() + n > kLargestInput) {
            *error = std::string(what) + " holds 4 GiB or more, more than the filter takes";
            return 0;
        }
        bytes->insert(bytes->end(), chunk, chunk + n);
    }
    if (std::ferror(stream)) {
        *error = std::string("cannot read ") + what;
        return 0;
    }
    return 1;
}

#ifdef _WIN32
const char* OpenErrorText(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::strerror(EACCES);
    default:
        return "the system refuses to open it";
    }
}

// The file at path opened for reading as a stream, or null with a reason.
FILE* OpenRegularFile(const std::string& path, std::string* error) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD openError = GetLastError();
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            *error = NotARegularFile("a folder");
        else if (openError == ERROR_NO_SUCH_DEVICE)
            *error = NotARegularFile("a device or socket that cannot be opened");
        else
            *error = std::string("cannot open the file: ") + OpenErrorText(openError);
        return nullptr;
    }
    const DWORD type = GetFileType(file);
    LARGE_INTEGER size = {};
    if (type != FILE_TYPE_DISK) {
        *error = NotARegularFile(type == FILE_TYPE_CHAR   ? "a console or character device"
                                 : type == FILE_TYPE_PIPE ? "a pipe"
                                                          : "a device");
    } else if (!GetFileSizeEx(file, &size)) {
        *error = "cannot tell the file's size";
    } else if (uint64_t(size.QuadPart) > kLargestInput) {
        *error = "the file is larger than 4 GiB";
    } else {
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
        if (FILE* stream = fd < 0 ? nullptr : _fdopen(fd, "rb"))
            return stream;
        if (fd >= 0)
            _close(fd); // closes the handle too
        else
            CloseHandle(file);
        *error = "cannot read the file";
        return nullptr;
    }
    CloseHandle(file);
    return nullptr;
}
#else
const char* KindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO (named pipe)";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    default:
        return "something other";
    }
}

// The file at path opened for reading as a stream, or null with a reason. The open does
// not wait for a FIFO's writer; its type is then read from the descriptor itself.
FILE* OpenRegularFile(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENXIO && stat(path.c_str(), &status) == 0)
            *error = NotARegularFile(KindOf(status.st_mode)); // a socket
        else
            *error = std::string("cannot open the file: ") + std::strerror(openError);
        return nullptr;
    }
    if (fstat(fd, &status) != 0) {
        *error = std::string("cannot open the file: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        *error = NotARegularFile(KindOf(status.st_mode));
    } else if (uint64_t(status.st_size) > kLargestInput) {
        *error = "the file is larger than 4 GiB";
    } else if (FILE* stream = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0
                                  ? fdopen(fd, "rb")
                                  : nullptr) {
        return stream;
    } else {
        *error = "cannot read the file";
    }
    close(fd);
    return nullptr;
}
#endif

} // namespace

int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    if (path == kStandardStream) {
        MakeBinary(stdin);
        return ReadStream(stdin, "standard input", bytes, error);
    }
    FILE* file = OpenRegularFile(path, error);
    if (!file)
        return 0;
    const int read = ReadStream(file, "the file", bytes, error);
    std::fclose(file);
    return read;
}
