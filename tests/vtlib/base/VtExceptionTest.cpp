/*
 * Throws a VtException and catches it as std::exception, checking that the message, the location
 * prefix built by VT_LOCATION and the numeric type (2 for VT_INVALID_ARGUMENT) all survive.
 */
#include "vtlib/base/VtException.h"

#include <gtest/gtest.h>

TEST(VtException, KeepsMessageLocationAndType) {
    try {
        throw VtException("Cannot open TBL file with empty path.", VT_LOCATION("sharedtools/VtFile"),
                          VT_INVALID_ARGUMENT);
    } catch (const std::exception& e) {
        const auto& v = dynamic_cast<const VtException&>(e);
        EXPECT_STREQ(e.what(), "Cannot open TBL file with empty path.");
        EXPECT_EQ(v.location.rfind("sharedtools/VtFile:", 0), 0u);
        EXPECT_EQ(v.type, 2);
    }
}
