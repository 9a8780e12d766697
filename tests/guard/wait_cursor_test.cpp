// The wait cursor on both targets: the display count goes up by one while it shows and
// back afterwards, and the cursor that was current comes back unless it was none.
#include "filter/wait_cursor.h"

#include "tests/support/cursor_count.h"

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each test starts with the arrow as current cursor and a recorded display count, and must end
// with that same count. Tests therefore pair every show with a restore, while the cursor itself
// may differ at the end, since TearDown puts the entry cursor back.
class WaitCursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        entryCursor = GetCursor();
        arrow = LoadCursorA(nullptr, IDC_ARROW);
        wait = LoadCursorA(nullptr, IDC_WAIT);
        ASSERT_NE(arrow, nullptr);
        ASSERT_NE(wait, nullptr);
        // Were both handles equal, the GetCursor checks could not tell a shown wait cursor from a
        // restored arrow.
        ASSERT_NE(arrow, wait);
        SetCursor(arrow);
        displayCount = CursorDisplayCount();
    }
    void TearDown() override {
#ifndef _WIN32
        EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
#endif
        EXPECT_EQ(CursorDisplayCount(), displayCount);
        SetCursor(entryCursor);
    }
    HCURSOR entryCursor = nullptr;
    HCURSOR arrow = nullptr;
    HCURSOR wait = nullptr;
    int displayCount = 0;
};

TEST_F(WaitCursorTest, ShowsTheWaitCursorAndPutsThePreviousOneBack) {
    WaitCursor state;
    ShowWaitCursor(&state);
    EXPECT_EQ(state.previous, arrow);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(CursorDisplayCount(), displayCount + 1);
    RestoreCursor(&state);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(CursorDisplayCount(), displayCount);
}

TEST_F(WaitCursorTest, NestedPairsRaiseAndLowerTheCountInTurn) {
    // As an import nests them: the import, the metafile step and the conversion.
    WaitCursor states[3];
    // Each level needs its own state, because the previous cursor is kept there: the outermost
    // saves the arrow, the inner two save the wait cursor already showing.
    for (int depth = 0; depth < 3; depth++) {
        ShowWaitCursor(&states[depth]);
        EXPECT_EQ(CursorDisplayCount(), displayCount + depth + 1);
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(states[0].previous, arrow);
    EXPECT_EQ(states[1].previous, wait);
    EXPECT_EQ(states[2].previous, wait);
    // Restoring runs innermost first. The count falls to displayCount + 2, + 1 and + 0, and the
    // arrow returns only with the last step, from states[0].
    for (int depth = 2; depth >= 0; depth--) {
        RestoreCursor(&states[depth]);
        EXPECT_EQ(CursorDisplayCount(), displayCount + depth);
        EXPECT_EQ(GetCursor(), depth == 0 ? arrow : wait);
    }
}

// With no cursor to put back, restoring still lowers the display count but leaves the wait cursor
// current.
TEST_F(WaitCursorTest, NoCursorBeforeIsNotPutBack) {
    SetCursor(nullptr);
    WaitCursor state;
    ShowWaitCursor(&state);
    EXPECT_EQ(state.previous, nullptr);
    RestoreCursor(&state);
    EXPECT_EQ(GetCursor(), wait) << "a null cursor is not made current again";
    EXPECT_EQ(CursorDisplayCount(), displayCount);
}

#ifndef _WIN32
TEST_F(WaitCursorTest, AWaitCursorThatCannotBeLoadedLeavesNoCursorMeanwhile) {
    // Armed only after SetUp has loaded its own cursors, so the failure meets the load inside
    // ShowWaitCursor. The count still rises and the arrow is still saved, which lets the restore
    // work as usual.
    PlatformFailCall("LoadCursorA", 0);
    WaitCursor state;
    ShowWaitCursor(&state);
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_EQ(CursorDisplayCount(), displayCount + 1);
    RestoreCursor(&state);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(CursorDisplayCount(), displayCount);
}

TEST_F(WaitCursorTest, OtherThreadsKeepTheirOwnCursorState) {
    // Starts as the arrow so that the null expected below can only have been written by the
    // thread.
    HCURSOR seenByOther = arrow;
    int otherCount = 0;
    std::thread other([&] {
        WaitCursor state;
        ShowWaitCursor(&state);
        seenByOther = state.previous;
        otherCount = CursorDisplayCount();
        RestoreCursor(&state);
    });
    // The join also makes the thread's writes to the captured locals visible before they are read.
    other.join();
    EXPECT_EQ(seenByOther, nullptr) << "a new thread starts with no cursor";
    EXPECT_EQ(otherCount, 1) << "and with a display count of 0";
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(CursorDisplayCount(), displayCount);
}
#endif

} // namespace
