// Files: CreateFileA, GetFileType, GetFileAttributesA, GetFileSize, ReadFile,
// CloseHandle over POSIX descriptors. Each open file is remembered with its device and
// inode, so that share modes can be honoured between the handles of this process as
// Windows honours them.
#include "platform/win32_subset.h"

#include "platform/test_seam.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// File handles are small multiples of 4, as on Windows; they are not reused.
const uintptr_t kFirstHandle = 0x104;

struct OpenFile {
    int fd;
    dev_t device;
    ino_t inode;
    mode_t mode; // the file's type bits, for GetFileType
    int reads;   // read or execute access
    int writes;  // write or append access
    int deletes; // delete access
    DWORD shareMode;
};

std::mutex g_lock;
std::unordered_map<uintptr_t, OpenFile> g_files;
uintptr_t g_nextHandle = kFirstHandle;
std::atomic<int64_t> g_liveFiles{0};

OpenFile Access(DWORD access, DWORD shareMode) {
    OpenFile file = {};
    file.reads = (access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL)) != 0;
    file.writes = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    file.deletes = (access & (DELETE | GENERIC_ALL)) != 0;
    file.shareMode = shareMode;
    return file;
}

// A handle without read, write or delete access takes no part in sharing, either way.
int Conflicts(const OpenFile& a, const OpenFile& b) {
    if (!(a.reads || a.writes || a.deletes) || !(b.reads || b.writes || b.deletes))
        return 0;
    return (a.reads && !(b.shareMode & FILE_SHARE_READ)) ||
           (a.writes && !(b.shareMode & FILE_SHARE_WRITE)) ||
           (a.deletes && !(b.shareMode & FILE_SHARE_DELETE)) ||
           (b.reads && !(a.shareMode & FILE_SHARE_READ)) ||
           (b.writes && !(a.shareMode & FILE_SHARE_WRITE)) ||
           (b.deletes && !(a.shareMode & FILE_SHARE_DELETE));
}

// Windows tells a missing file from a missing directory on the way to it.
DWORD MissingError(const char* path) {
    std::string directory(path);
    size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    directory.resize(slash == 0 ? 1 : slash);
    struct stat status;
    if (stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

DWORD OpenError(int error, const char* path) {
    switch (error) {
    case ENOENT:
        return MissingError(path);
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENXIO: // a socket, or a FIFO opened for writing that nobody reads
        return ERROR_NO_SUCH_DEVICE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Opens without truncating, so that a file shared badly is refused before it changes.
// *existed tells OPEN_ALWAYS and CREATE_ALWAYS whether the file was there.
int OpenDescriptor(const char* path, int flags, DWORD disposition, int* existed) {
    *existed = 1;
    if (disposition == CREATE_NEW) {
        *existed = 0;
        return open(path, flags | O_CREAT | O_EXCL, 0666);
    }
    int fd = open(path, flags);
    if (fd >= 0 || errno != ENOENT || (disposition != OPEN_ALWAYS && disposition != CREATE_ALWAYS))
        return fd;
    *existed = 0;
    fd = open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) { // made by someone else meanwhile
        *existed = 1;
        fd = open(path, flags);
    }
    return fd;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

OpenFile* FindFile(HANDLE handle) {
    auto found = g_files.find(reinterpret_cast<uintptr_t>(handle));
    return found == g_files.end() ? nullptr : &found->second;
}

} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD, HANDLE) {
    if (PlatformShouldFail("CreateFileA"))
        return Fail(ERROR_ACCESS_DENIED);
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!path || !*path)
        return Fail(ERROR_PATH_NOT_FOUND);
    // The whole name is read first, as Windows reads it to make a Unicode name of it: a
    // name the caller cannot read faults here, in the caller's code and before any lock
    // is taken, not as an error of the system call under the lock.
    const std::string name(path);
    OpenFile file = Access(access, shareMode);
    // Without O_NONBLOCK the open of a FIFO waits for a writer, and that of some devices
    // for a carrier; Windows opens pipes and devices at once. Reads stay synchronous.
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (file.writes)
        flags |= file.reads ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;

    std::lock_guard<std::mutex> guard(g_lock);
    int existed = 0;
    file.fd = OpenDescriptor(name.c_str(), flags, disposition, &existed);
    if (file.fd < 0)
        return Fail(OpenError(errno, name.c_str()));
    struct stat status;
    if (fstat(file.fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(file.fd);
        return Fail(ERROR_ACCESS_DENIED); // a directory is no file to open
    }
    if (fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(file.fd);
        return Fail(ERROR_GEN_FAILURE);
    }
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.mode = status.st_mode & S_IFMT;
    for (const auto& entry : g_files) {
        const OpenFile& other = entry.second;
        if (other.device == file.device && other.inode == file.inode && Conflicts(file, other)) {
            close(file.fd);
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && existed &&
        ftruncate(file.fd, 0) != 0) {
        close(file.fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    uintptr_t handle = g_nextHandle;
    g_nextHandle += 4;
    g_files[handle] = file;
    g_liveFiles++;
    int reportExisting = existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return reinterpret_cast<HANDLE>(handle);
}

DWORD GetFileType(HANDLE handle) {
    if (PlatformShouldFail("GetFileType")) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    const OpenFile* file = FindFile(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    switch (file->mode) {
    case S_IFREG:
        return FILE_TYPE_DISK;
    case S_IFCHR:
        return FILE_TYPE_CHAR;
    case S_IFIFO:
        return FILE_TYPE_PIPE;
    default:
        SetLastError(NO_ERROR); // a type that is not known, told from a failure
        return FILE_TYPE_UNKNOWN;
    }
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat status;
    if (stat(path, &status) != 0) {
        SetLastError(OpenError(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(status.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISREG(status.st_mode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    return FILE_ATTRIBUTE_ARCHIVE | ((status.st_mode & writable) ? 0 : FILE_ATTRIBUTE_READONLY);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    if (PlatformShouldFail("GetFileSize")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_SIZE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    OpenFile* file = FindFile(handle);
    struct stat status;
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (fstat(file->fd, &status) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = uint64_t(status.st_size);
    if (sizeHigh)
        *sizeHigh = DWORD(size >> 32);
    DWORD low = DWORD(size);
    if (low == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return low;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
    if (bytesRead)
        *bytesRead = 0;
    if (PlatformShouldFail("ReadFile")) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        OpenFile* file = FindFile(handle);
        if (!file) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (!file->reads) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        fd = file->fd;
    }
    if (!buffer && toRead) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (overlapped) {
        off_t offset = off_t(uint64_t(overlapped->OffsetHigh) << 32 | overlapped->Offset);
        if (lseek(fd, offset, SEEK_SET) < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // A regular file delivers less than asked only at its end; go on until then.
    DWORD total = 0;
    while (total < toRead) {
        ssize_t got = read(fd, static_cast<char*>(buffer) + total, toRead - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            if (bytesRead)
                *bytesRead = total;
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (got == 0)
            break;
        total += DWORD(got);
    }
    if (bytesRead)
        *bytesRead = total;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE)
        return TRUE; // the current process's pseudo handle
    if (PlatformShouldFail("CloseHandle")) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_files.find(reinterpret_cast<uintptr_t>(handle));
    if (found == g_files.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    close(found->second.fd);
    g_files.erase(found);
    g_liveFiles--;
    return TRUE;
}

int64_t PlatformLiveFileHandles(void) {
    return g_liveFiles.load();
}
