// Files: share modes between handles, missing paths, what names that are no regular
// file open as, creation dispositions, sizes and synchronous reads, and closing.
#include "tests/support/platform_api.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// Opens small files with CreateFileA under many conditions and checks the handle, the last error
// and what the size, type, read and close calls make of that handle. Most tests walk a table: they
// preset the last error, make the call and compare the outcome with the row. An open handle
// restricts later opens of the same file, so handles are closed before the next row starts. The
// same expectations run against the system's calls on Windows and the platform layer elsewhere;
// only the special file names differ.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Each test gets its own 1000-byte file (byte i holds i mod 256) in the working
// directory, named after the test, so that tests may run at the same time.
class FileIo : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The running test's name keeps the files of different tests apart, also when they run in
        // separate processes at the same time.
        path_ = std::string("platform_tests_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        WriteBytes(path_, 1000);
    }
    void TearDown() override {
        std::remove(path_.c_str());
        // Only CreationDispositions makes this one; for the other tests the removal finds nothing
        // and its result is ignored.
        std::remove((path_ + ".new").c_str());
        PlatformTest::TearDown();
    }
    // Replaces what the file held, as mode "wb" empties it first. A count of 0 therefore leaves an
    // empty file.
    static void WriteBytes(const std::string& path, int bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < bytes; i++)
            std::fputc(i & 0xFF, file);
        std::fclose(file);
    }
    // The caller owns the returned handle and must close it, or its sharing keeps restricting
    // later opens.
    HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) const {
        return CreateFileA(path_.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // Asks for no access and shares everything, so taking the size does not clash with the sharing
    // of another handle.
    DWORD SizeOnDisk() const {
        HANDLE file = Open(0, kShareAll);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD size = GetFileSize(file, nullptr);
        CloseHandle(file);
        return size;
    }
    std::string path_;
};

// One pair of opens of the same file: the first must succeed, and the second is judged against it.
struct SharingCase {
    const char* what;
    DWORD firstAccess, firstShare;
    DWORD access, share, disposition;
    DWORD error; // NO_ERROR: the second open succeeds
};

// The check runs both ways: the first handle's sharing must allow the second's access, and the
// second's sharing must allow the access the first already has. A reader followed by a reader that
// shares only writing passes the first half but fails the second, because the open reader is not
// covered. A handle without access takes no part in either half.
TEST_F(FileIo, SecondOpenMustFitTheSharingOfTheFirst) {
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ;
    const DWORD SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    static const SharingCase kCases[] = {
        // What the import's own handle (read access, read sharing) lets others do.
        {"writer while a reader shares reading only", R, SR, W, SRW, OPEN_EXISTING,
         ERROR_SHARING_VIOLATION},
        {"second reader", R, SR, R, SR, OPEN_EXISTING, NO_ERROR},
        {"reader that shares nothing", R, SR, R, 0, OPEN_EXISTING, ERROR_SHARING_VIOLATION},
        {"reader that shares writing only", R, SR, R, SW, OPEN_EXISTING, ERROR_SHARING_VIOLATION},
        {"reader that shares both", R, SR, R, SRW, OPEN_EXISTING, NO_ERROR},
        {"no access, no sharing", R, SR, 0, 0, OPEN_EXISTING, NO_ERROR},
        {"rewriting it", R, SR, W, SRW, CREATE_ALWAYS, ERROR_SHARING_VIOLATION},
        {"truncating it", R, SR, W, SRW, TRUNCATE_EXISTING, ERROR_SHARING_VIOLATION},
        {"deleting it", R, SR, DELETE, kShareAll, OPEN_EXISTING, ERROR_SHARING_VIOLATION},
        // A file open for writing cannot be imported.
        {"import while a writer shares reading", W, SR, R, SR, OPEN_EXISTING,
         ERROR_SHARING_VIOLATION},
        {"reader sharing writing while a writer shares reading", W, SR, R, SRW, OPEN_EXISTING,
         NO_ERROR},
        {"import while a reader-writer shares both", R | W, SRW, R, SR, OPEN_EXISTING,
         ERROR_SHARING_VIOLATION},
        {"import while a handle without access shares nothing", 0, 0, R, SR, OPEN_EXISTING,
         NO_ERROR},
    };
    for (const SharingCase& c : kCases) {
        SCOPED_TRACE(c.what);
        HANDLE first = Open(c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Neither NO_ERROR nor an expected error, so a successful open has to reset the last error
        // itself to match the row.
        SetLastError(0xDEAD);
        HANDLE second = Open(c.access, c.share, c.disposition);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(second == INVALID_HANDLE_VALUE, c.error != NO_ERROR);
        if (second != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(second));
        }
        EXPECT_TRUE(CloseHandle(first));
        // This matters most for CREATE_ALWAYS and TRUNCATE_EXISTING, where the sharing check must
        // come before the file is emptied. The rows that succeed use OPEN_EXISTING and keep the
        // 1000 bytes too.
        EXPECT_EQ(SizeOnDisk(), 1000u) << "a refused open changed nothing";
    }
}

// Sharing limits last as long as the handle that set them: the same open is refused before the
// reader closes and accepted after.
TEST_F(FileIo, WriterGetsInOnceTheReaderHasClosed) {
    HANDLE reader = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(GENERIC_WRITE, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(CloseHandle(reader));
    HANDLE writer = Open(GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // The refused open left a sharing violation behind, so the successful one must have cleared
    // it.
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_TRUE(CloseHandle(writer));
}

// The error tells which part of the path failed: a missing last name gives ERROR_FILE_NOT_FOUND,
// while a missing or unsuitable directory before it gives ERROR_PATH_NOT_FOUND.
TEST_F(FileIo, MissingFilesAndDirectories) {
    struct Case {
        std::string path;
        DWORD error;
    };
    const Case kCases[] = {
        {"no_such_file.gif", ERROR_FILE_NOT_FOUND},
        {"no_such_directory/picture.gif", ERROR_PATH_NOT_FOUND},
        {path_ + "/picture.gif", ERROR_PATH_NOT_FOUND}, // a file is no directory
        {"", ERROR_PATH_NOT_FOUND},
        {".", ERROR_ACCESS_DENIED}, // a directory is no file
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        SetLastError(NO_ERROR);
        HANDLE file = CreateFileA(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
}

// What CreateFileA, GetFileType and GetFileAttributesA say of names that are no regular
// file: the system's calls under Wine and ours natively, where the Linux kinds stand in
// for the Windows ones (Wine reports Linux ones as our layer does). A FIFO nobody writes
// opens at once, as a pipe does.
TEST_F(FileIo, NamesThatAreNoRegularFile) {
    // Marks rows whose attributes are not compared. It has to differ from INVALID_FILE_ATTRIBUTES,
    // which is a result some rows expect.
    const DWORD kNotChecked = 0xC0FFEE;
    struct Case {
        const char* what;
        std::string path;
        DWORD openError; // NO_ERROR: it opens, as a file of this type
        // Compared only when the file opens; rows that fail to open hold 0 here.
        DWORD type;
        DWORD attributes; // or kNotChecked
        // Compared only when the attributes are INVALID_FILE_ATTRIBUTES, since a successful query
        // need not touch the last error.
        DWORD attributesError;
    };
    std::vector<Case> cases = {
        {"a regular file", path_, NO_ERROR, FILE_TYPE_DISK, FILE_ATTRIBUTE_ARCHIVE, NO_ERROR},
        {"a directory", ".", ERROR_ACCESS_DENIED, 0, FILE_ATTRIBUTE_DIRECTORY, NO_ERROR},
        {"nothing", "no_such_file.gif", ERROR_FILE_NOT_FOUND, 0, INVALID_FILE_ATTRIBUTES,
         ERROR_FILE_NOT_FOUND},
    };
#ifdef _WIN32
    // The process id keeps two runs on one machine from using the same pipe name.
    const std::string pipeName =
        "\\\\.\\pipe\\gifimport_platform_test_" + std::to_string(GetCurrentProcessId());
    // The server end stays open until after the loop, as the name can be opened only while an
    // instance of the pipe exists.
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512,
                                   512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    cases.push_back({"the null device", "NUL", NO_ERROR, FILE_TYPE_CHAR, kNotChecked, NO_ERROR});
    cases.push_back({"a named pipe", pipeName, NO_ERROR, FILE_TYPE_PIPE, kNotChecked, NO_ERROR});
#else
    const std::string fifo = path_ + ".fifo", socketPath = path_ + ".socket";
    // Left over from an interrupted run, either name would make mkfifo or bind fail because it
    // already exists.
    std::remove(fifo.c_str());
    std::remove(socketPath.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The socket path field is short. Requiring strictly less leaves room for the terminating
    // zero, which the zeroed structure supplies.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    // Binding is what creates the name in the file system. Nothing needs to listen, because the
    // open is expected to be refused.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    const std::string readOnly = path_ + ".readonly";
    WriteBytes(readOnly, 20);
    // With no write permission for anybody the file is reported as read-only, yet it still opens
    // for reading.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    cases.push_back({"a regular file nobody may write", readOnly, NO_ERROR, FILE_TYPE_DISK,
                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, NO_ERROR});
    cases.push_back({"a FIFO nobody writes", fifo, NO_ERROR, FILE_TYPE_PIPE,
                     INVALID_FILE_ATTRIBUTES, ERROR_INVALID_PARAMETER});
    cases.push_back({"a character device", "/dev/zero", NO_ERROR, FILE_TYPE_CHAR,
                     INVALID_FILE_ATTRIBUTES, ERROR_INVALID_PARAMETER});
    cases.push_back({"a socket", socketPath, ERROR_NO_SUCH_DEVICE, 0, INVALID_FILE_ATTRIBUTES,
                     ERROR_INVALID_PARAMETER});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0xDEAD);
        HANDLE file = CreateFileA(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Also checked when the open succeeds: 0xDEAD must then have become NO_ERROR.
        EXPECT_EQ(GetLastError(), c.openError);
        EXPECT_EQ(file == INVALID_HANDLE_VALUE, c.openError != NO_ERROR);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetFileType(file), c.type);
            EXPECT_TRUE(CloseHandle(file));
        }
        if (c.attributes != kNotChecked) {
            SetLastError(NO_ERROR);
            EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attributes);
            if (c.attributes == INVALID_FILE_ATTRIBUTES) {
                EXPECT_EQ(GetLastError(), c.attributesError);
            }
        }
    }
    // A handle that is no open file has no type.
    HANDLE closed = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(closed));
    SetLastError(NO_ERROR);
    // FILE_TYPE_UNKNOWN alone does not tell a bad handle from a file of unknown type, so the last
    // error is checked as well.
    EXPECT_EQ(GetFileType(closed), DWORD(FILE_TYPE_UNKNOWN));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
#ifdef _WIN32
    CloseHandle(pipe);
#else
    close(listener);
    // Removed here because TearDown knows only the test's own file and the one ending in ".new".
    std::remove(socketPath.c_str());
    std::remove(fifo.c_str());
    std::remove(readOnly.c_str());
#endif
}

TEST_F(FileIo, CreationDispositions) {
    // Uses the ending that TearDown removes, so the file goes away even if the test stops early.
    const std::string fresh = path_ + ".new";
    struct Case {
        const char* what;
        bool exists;
        DWORD disposition;
        DWORD error;
        DWORD sizeAfter; // 1000 kept, 0 new or emptied; not looked at after a failure
    };
    // For OPEN_ALWAYS and CREATE_ALWAYS, ERROR_ALREADY_EXISTS accompanies a valid handle and only
    // tells that the file was there before. CREATE_NEW reports ERROR_FILE_EXISTS instead and opens
    // nothing.
    static const Case kCases[] = {
        {"create new, existing", true, CREATE_NEW, ERROR_FILE_EXISTS, 1000},
        {"create new, missing", false, CREATE_NEW, NO_ERROR, 0},
        {"open always, existing", true, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, 1000},
        {"open always, missing", false, OPEN_ALWAYS, NO_ERROR, 0},
        {"create always, existing", true, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, 0},
        {"create always, missing", false, CREATE_ALWAYS, NO_ERROR, 0},
        {"truncate existing", true, TRUNCATE_EXISTING, NO_ERROR, 0},
        {"truncate, missing", false, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, 0},
        {"open existing, missing", false, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, 0},
        {"no disposition", true, 0, ERROR_INVALID_PARAMETER, 1000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each row starts without the file, whatever the previous one left, and gets 1000 bytes
        // only if it asks for them.
        std::remove(fresh.c_str());
        if (c.exists)
            WriteBytes(fresh, 1000);
        SetLastError(0xDEAD);
        // Write access is needed for TRUNCATE_EXISTING. Sharing nothing is no obstacle, as no
        // other handle is open on this file.
        HANDLE file = CreateFileA(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        // ERROR_ALREADY_EXISTS counts as success; a plain comparison with NO_ERROR would misjudge
        // those rows.
        bool opens = c.error == NO_ERROR || c.error == ERROR_ALREADY_EXISTS;
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, opens);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        EXPECT_EQ(GetFileSize(file, nullptr), c.sizeAfter);
        EXPECT_TRUE(CloseHandle(file));
    }
}

TEST_F(FileIo, GetFileSizeReportsLowAndHighParts) {
    HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Preset so that the 0 expected below must have been written by the call; 1000 bytes fit in
    // the low part alone.
    DWORD high = 77;
    EXPECT_EQ(GetFileSize(file, &high), 1000u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(GetFileSize(file, nullptr), 1000u);
    EXPECT_TRUE(CloseHandle(file));
    // The first is the handle just closed. No file is opened in between, so its value has not been
    // given to another one.
    for (HANDLE bad : {file, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(NO_ERROR);
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    // An empty file must report 0 as a real size, distinct from INVALID_FILE_SIZE. No handle is
    // open at this point, so the rewrite meets no sharing limit.
    WriteBytes(path_, 0);
    file = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileIo, ReadFileDeliversWhatIsLeftThenNothing) {
    HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint8_t buffer[600];
    struct Step {
        DWORD asked;
        DWORD got;
        uint8_t first; // the first byte delivered
    };
    // Of 1000 bytes the first read takes 600 and the second gets the remaining 400, starting with
    // byte 600, which holds 600 - 512 = 88. At the end of the file a read still succeeds and
    // delivers 0 bytes, as does asking for none.
    static const Step kSteps[] = {{600, 600, 0}, {600, 400, 600 & 0xFF}, {600, 0, 0}, {0, 0, 0}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(::testing::Message() << "asking " << step.asked);
        DWORD got = 77;
        EXPECT_TRUE(ReadFile(file, buffer, step.asked, &got, nullptr));
        EXPECT_EQ(got, step.got);
        if (step.got) {
            EXPECT_EQ(buffer[0], step.first);
            // The pattern wraps at 256, hence the cast: in the second step 88 + 400 - 1 = 487,
            // which becomes 231, the value of byte 999.
            EXPECT_EQ(buffer[step.got - 1], uint8_t(step.first + step.got - 1));
        }
    }
    // An offset given reads there and moves the file pointer past what it read.
    OVERLAPPED at = {};
    // The pointer stands at the end of the file by now, so getting data at all shows that the
    // offset is used.
    at.Offset = 10;
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 5, &got, &at));
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_TRUE(ReadFile(file, buffer, 1, &got, nullptr));
    // Bytes 10 to 14 were read above, so the next plain read has to continue at 15.
    EXPECT_EQ(buffer[0], 15);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileIo, ReadFileRefusesHandlesItCannotReadFrom) {
    HANDLE writer = Open(GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    uint8_t buffer[8];
    struct Case {
        const char* what;
        HANDLE handle;
        DWORD error;
    };
    // The first handle is valid but lacks read access, the second is an arbitrary number; the
    // errors must tell the two apart.
    const Case kCases[] = {
        {"opened for writing only", writer, ERROR_ACCESS_DENIED},
        {"not a handle", reinterpret_cast<HANDLE>(uintptr_t(0x1230)), ERROR_INVALID_HANDLE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DWORD got = 77;
        SetLastError(NO_ERROR);
        EXPECT_FALSE(ReadFile(c.handle, buffer, sizeof buffer, &got, nullptr));
        EXPECT_EQ(got, 0u) << "cleared before anything else";
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The refused read left the handle usable, and asking for the size does not need read access.
    EXPECT_EQ(GetFileSize(writer, nullptr), 1000u);
    EXPECT_TRUE(CloseHandle(writer));
}

TEST_F(FileIo, CloseHandleClosesOnce) {
    HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    // A handle value is no longer valid after the first close, and null is refused in the same
    // way.
    for (HANDLE closed : {file, static_cast<HANDLE>(nullptr)}) {
        SetLastError(NO_ERROR);
        EXPECT_FALSE(CloseHandle(closed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    // INVALID_HANDLE_VALUE is also the current process's pseudo handle.
    EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
}

} // namespace
