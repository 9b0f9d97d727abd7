// Order-free clamp.
#include <gtest/gtest.h>

#include "toolkit/utils/number_extensions.h"

TEST(NumberExtensions, ClampIgnoresTheOrderOfTheEdges) {
    struct Case {
        float value, edge1, edge2, expected;
    };
    // The first three cases pass the larger edge first and the next two pass it second; the last
    // shrinks the range to the single value 3.
    const Case cases[] = {
        {5, 10, 0, 5}, {-1, 10, 0, 0}, {11, 10, 0, 10}, {11, 0, 10, 10}, {-1, 0, 10, 0}, {3, 3, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberExtensions::Clamp(c.value, c.edge1, c.edge2), c.expected)
            << c.value << " in " << c.edge1 << ".." << c.edge2;
}
