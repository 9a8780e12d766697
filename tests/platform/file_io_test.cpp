// Files: share modes between handles, missing paths, creation dispositions, sizes and
// synchronous reads, and closing.
#include "tests/support/platform_api.h"

#include <cstdio>
#include <string>

namespace {

// Runs CreateFileA, GetFileSize, ReadFile and CloseHandle against a real file in the working
// directory. The fixture writes that file before each test and removes it afterwards, and the
// tests reach it mostly through Open, which hands back an unchecked handle that the test itself
// must close. The last error outlives the call that set it, so most checks first store a known
// value and read the result before any other platform call can replace it. Tests with many
// variants loop over a table of cases and name the current case with SCOPED_TRACE.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Each test gets its own 1000-byte file (byte i holds i mod 256) in the working
// directory, named after the test, so that tests may run at the same time.
class FileIo : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // In the test CloseHandleClosesOnce, for example, this gives
        // platform_tests_CloseHandleClosesOnce.bin.
        path_ = std::string("platform_tests_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        WriteBytes(path_, 1000);
    }
    void TearDown() override {
        std::remove(path_.c_str());
        // Only CreationDispositions makes this second file; elsewhere the removal fails and its
        // result is ignored.
        std::remove((path_ + ".new").c_str());
        PlatformTest::TearDown();
    }
    // Uses C stdio, so the contents do not depend on the calls being tested. Mode "wb" empties an
    // existing file first, so a count of 0 leaves an empty file. A failed ASSERT_NE returns from
    // this helper only; the caller carries on.
    static void WriteBytes(const std::string& path, int bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < bytes; i++)
            std::fputc(i & 0xFF, file);
        std::fclose(file);
    }
    // Without FILE_FLAG_OVERLAPPED the handle is synchronous and keeps a file pointer, which the
    // read test relies on. A failed open comes back as INVALID_HANDLE_VALUE with the last error
    // set.
    HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) const {
        return CreateFileA(path_.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    DWORD SizeOnDisk() const {
        // Asking for no access and sharing everything keeps this open from conflicting with other
        // handles.
        HANDLE file = Open(0, kShareAll);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD size = GetFileSize(file, nullptr);
        CloseHandle(file);
        return size;
    }
    std::string path_;
};

struct SharingCase {
    const char* what;
    // The handle that is opened first and stays open during the second attempt, always with
    // OPEN_EXISTING.
    DWORD firstAccess, firstShare;
    DWORD access, share, disposition;
    DWORD error; // NO_ERROR: the second open succeeds
};

TEST_F(FileIo, SecondOpenMustFitTheSharingOfTheFirst) {
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ;
    const DWORD SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Sharing is checked in both directions: the second access must be allowed by the first
    // handle's share mode, and the first access by the second's. With a writer sharing reading
    // already open, a reader passes the first check either way, but passes the second only if it
    // shares writing. An open with access 0 conflicts with nothing.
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
        // No case expects this value, so a successful open must itself set the last error to
        // NO_ERROR.
        SetLastError(0xDEAD);
        HANDLE second = Open(c.access, c.share, c.disposition);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(second == INVALID_HANDLE_VALUE, c.error != NO_ERROR);
        if (second != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(second));
        }
        EXPECT_TRUE(CloseHandle(first));
        // Matters most for CREATE_ALWAYS and TRUNCATE_EXISTING: the sharing check has to refuse
        // them before the file is emptied.
        EXPECT_EQ(SizeOnDisk(), 1000u) << "a refused open changed nothing";
    }
}

TEST_F(FileIo, WriterGetsInOnceTheReaderHasClosed) {
    HANDLE reader = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(GENERIC_WRITE, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(CloseHandle(reader));
    HANDLE writer = Open(GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // No SetLastError comes between, so the sharing violation from the refused open must have been
    // replaced by the successful one.
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_TRUE(CloseHandle(writer));
}

TEST_F(FileIo, MissingFilesAndDirectories) {
    struct Case {
        std::string path;
        DWORD error;
    };
    // Not static, since one entry is built from path_, which differs from test to test.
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

TEST_F(FileIo, CreationDispositions) {
    const std::string fresh = path_ + ".new";
    struct Case {
        const char* what;
        bool exists;
        DWORD disposition;
        DWORD error;
        DWORD sizeAfter; // 1000 kept, 0 new or emptied; not looked at after a failure
    };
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
        // Each case starts from a known state, as the one before may have left the file behind,
        // full or empty.
        std::remove(fresh.c_str());
        if (c.exists)
            WriteBytes(fresh, 1000);
        SetLastError(0xDEAD);
        HANDLE file = CreateFileA(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        // ERROR_ALREADY_EXISTS accompanies a valid handle: OPEN_ALWAYS and CREATE_ALWAYS use it to
        // report that the file was there. CREATE_NEW fails with ERROR_FILE_EXISTS instead.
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
    // Starts nonzero so that the check below proves the high part was written.
    DWORD high = 77;
    EXPECT_EQ(GetFileSize(file, &high), 1000u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(GetFileSize(file, nullptr), 1000u);
    EXPECT_TRUE(CloseHandle(file));
    // The first entry is the handle just closed. Nothing is opened in between, so its value cannot
    // have been given out again.
    for (HANDLE bad : {file, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(NO_ERROR);
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    // An empty file must report a plain 0, distinct from the INVALID_FILE_SIZE of a failure.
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
    // The steps share one file pointer, so their order matters: 600 of the 1000 bytes, then the
    // remaining 400 starting at byte 600, which holds 88, then nothing. Reading at the end still
    // returns TRUE, with a count of 0.
    static const Step kSteps[] = {{600, 600, 0}, {600, 400, 600 & 0xFF}, {600, 0, 0}, {0, 0, 0}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(::testing::Message() << "asking " << step.asked);
        DWORD got = 77;
        EXPECT_TRUE(ReadFile(file, buffer, step.asked, &got, nullptr));
        EXPECT_EQ(got, step.got);
        // With a count of 0 there is no last byte, and step.got - 1 would wrap around.
        if (step.got) {
            EXPECT_EQ(buffer[0], step.first);
            // The cast wraps as the file's pattern does: in the second step 88 + 400 - 1 = 487
            // becomes 231, which is also 999 mod 256.
            EXPECT_EQ(buffer[step.got - 1], uint8_t(step.first + step.got - 1));
        }
    }
    // An offset given reads there and moves the file pointer past what it read.
    OVERLAPPED at = {};
    // The pointer stands at the end of the file here, so getting byte 10 shows that the offset was
    // used. The next read, without an offset, continues at 10 + 5 = 15.
    at.Offset = 10;
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 5, &got, &at));
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_TRUE(ReadFile(file, buffer, 1, &got, nullptr));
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
    const Case kCases[] = {
        {"opened for writing only", writer, ERROR_ACCESS_DENIED},
        {"not a handle", reinterpret_cast<HANDLE>(uintptr_t(0x1230)), ERROR_INVALID_HANDLE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Nonzero, so that a count of 0 after the refusal shows ReadFile cleared it.
        DWORD got = 77;
        SetLastError(NO_ERROR);
        EXPECT_FALSE(ReadFile(c.handle, buffer, sizeof buffer, &got, nullptr));
        EXPECT_EQ(got, 0u) << "cleared before anything else";
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The size can be queried through the same write-only handle that ReadFile refused.
    EXPECT_EQ(GetFileSize(writer, nullptr), 1000u);
    EXPECT_TRUE(CloseHandle(writer));
}

TEST_F(FileIo, CloseHandleClosesOnce) {
    HANDLE file = Open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    // Holds the already closed handle and a null one; both must fail in the same way.
    for (HANDLE closed : {file, static_cast<HANDLE>(nullptr)}) {
        SetLastError(NO_ERROR);
        EXPECT_FALSE(CloseHandle(closed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    // INVALID_HANDLE_VALUE is also the current process's pseudo handle.
    EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
}

} // namespace
