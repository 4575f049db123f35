/*
 * Checks that wide formatting into a fixed array returns the written length, and that on overflow
 * it returns -1 with the text cut to fit.
 */
#include <gtest/gtest.h>
#include "WideFormat.h"

TEST(WideFormat, WideStringArgumentAndBounds) {
    wchar_t buf[32];
    EXPECT_EQ(dv::FormatWide(buf, L"Dravion Version %s", L"1.0.0.1"), 23);
    EXPECT_STREQ(buf, L"Dravion Version 1.0.0.1");
    wchar_t small[8];
    EXPECT_EQ(dv::FormatWide(small, L"%s", L"0123456789"), -1);
    EXPECT_EQ(wcslen(small), 7u);
    EXPECT_EQ(dv::FormatWide(small, L"%d|%02d", 5, 7), 4);
    EXPECT_STREQ(small, L"5|07");
}
