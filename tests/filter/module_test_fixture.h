// A test fixture for the exports that show the wait cursor and use working memory and
// graphics objects: a host's cursor is current before each test, and afterwards the
// live objects (under Windows the module's heap blocks and GDI objects), the cursor's
// display count and the current cursor must be as they were.
#ifndef TESTS_FILTER_MODULE_TEST_FIXTURE_H
#define TESTS_FILTER_MODULE_TEST_FIXTURE_H

#include "tests/support/loaded_filter.h"
#include "tests/support/cursor_count.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        live = LiveModuleObjects();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        cursorCount = CursorDisplayCount();
        cursor = GetCursor();
    }
    void TearDown() override {
#ifndef _WIN32
        EXPECT_EQ(PlatformClearFailures(), 0) << "a failure was armed for a call that never came";
#endif
        EXPECT_EQ(LiveObjectsChange(live, LiveModuleObjects()), "") << "objects left behind";
        EXPECT_EQ(CursorDisplayCount(), cursorCount);
        EXPECT_EQ(GetCursor(), cursor);
    }
    LiveObjects live = {};
    int cursorCount = 0;
    HCURSOR cursor = nullptr;
};

#endif
