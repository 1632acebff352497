// The rectangle helpers.
#include <win/windows.h>

#include <gtest/gtest.h>

namespace {

// Runs the rectangle functions on small hand-made rectangles and compares whole results.
// Coordinates are narrowed to 16 bits on the way in, so a value outside -32768 to 32767 would not
// arrive as written. A mismatch prints both rectangles, and the pair cases send one input through
// intersection and then union.
RECT R(int l, int t, int r, int b) {
    return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

::testing::AssertionResult Is(const RECT& got, const RECT& want) {
    if (EqualRect(&got, &want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.left << "," << got.top << "," << got.right << ","
                                         << got.bottom << ") instead of (" << want.left << "," << want.top << ","
                                         << want.right << "," << want.bottom << ")";
}

struct PairCase {
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    RECT unionRect;
};

class RectPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(RectPairs, IntersectAndUnion) {
    const PairCase& c = GetParam();
    // Left uninitialised on purpose of the check: in the FALSE cases the comparison below holds
    // only if IntersectRect writes an empty rectangle as well as returning FALSE.
    RECT out;
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(Is(out, c.intersection));
    UnionRect(&out, &c.a, &c.b);
    EXPECT_TRUE(Is(out, c.unionRect));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectPairs,
    ::testing::Values(PairCase{R(0, 0, 10, 10), R(5, 5, 15, 15), TRUE, R(5, 5, 10, 10), R(0, 0, 15, 15)},
                      // Touching edges do not intersect (right and bottom are outside).
                      PairCase{R(0, 0, 10, 10), R(10, 0, 20, 10), FALSE, R(0, 0, 0, 0), R(0, 0, 20, 10)},
                      PairCase{R(0, 0, 10, 10), R(2, 2, 4, 4), TRUE, R(2, 2, 4, 4), R(0, 0, 10, 10)},
                      // An empty rectangle adds nothing to a union.
                      PairCase{R(0, 0, 10, 10), R(50, 50, 50, 60), FALSE, R(0, 0, 0, 0), R(0, 0, 10, 10)}));

TEST(Rects, PointsOnTheRightAndBottomEdgeAreOutside) {
    RECT r = R(0, 0, 10, 10);
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_TRUE(PtInRect(&r, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&r, POINT{5, 10}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(Rects, InflateOffsetAndSubtract) {
    RECT r = R(10, 10, 20, 20);
    // A positive amount grows both sides and a negative one shrinks them: x goes from 10-20 to
    // 8-22, y from 10-20 to 13-17.
    InflateRect(&r, 2, -3);
    EXPECT_TRUE(Is(r, R(8, 13, 22, 17)));
    OffsetRect(&r, -8, 7);
    EXPECT_TRUE(Is(r, R(0, 20, 14, 24)));
    // Only top spans the full width of big, so only its removal leaves a rectangle, rows 20-49.
    RECT big = R(0, 0, 100, 50), top = R(0, 0, 100, 20), middle = R(10, 10, 20, 20), out;
    EXPECT_TRUE(SubtractRect(&out, &big, &top));
    EXPECT_TRUE(Is(out, R(0, 20, 100, 50)));
    EXPECT_TRUE(SubtractRect(&out, &big, &middle));
    EXPECT_TRUE(Is(out, big)) << "a hole leaves the rectangle whole";
    // Here big covers top completely, so nothing is left.
    EXPECT_FALSE(SubtractRect(&out, &top, &big));
    EXPECT_TRUE(IsRectEmpty(&out));
}

TEST(Rects, SaturateInsteadOfWrapping) {
    RECT r = R(32760, 0, 32767, 10);
    // In 16 bits 32767 + 100 would wrap to -32669. The left edge has only a lower bound here, so
    // the test does not fix its exact value.
    OffsetRect(&r, 100, 0);
    EXPECT_EQ(r.right, 32767);
    EXPECT_GE(r.left, 32760);
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    // These two calls have no result to compare; they only have to return.
    CopyRect(nullptr, &r);
    SetRect(nullptr, 1, 2, 3, 4);
    EXPECT_FALSE(EqualRect(&r, nullptr));
}

}  // namespace
