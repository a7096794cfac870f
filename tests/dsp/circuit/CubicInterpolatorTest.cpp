/*
 * Checks a table that passes a cubic spline through given points, continues along straight lines
 * past both ends and falls back to a constant below two points. Each test builds a table, mostly
 * through makeTable, and compares valueAt with the sampled function or the end lines.
 */
#include "dsp/circuit/ExtrapolatingCubicTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvex {
namespace {

// Abscissas come from repeated addition of step, not first + i*step, so rounding can move the last
// one off the exact end; the last test depends on that drift.
ExtrapolatingCubicTable makeTable(int count, double first, double step, double (*f)(double))
{
    std::vector<double> xs, ys;
    double x = first;
    for (int i = 0; i < count; ++i, x += step)
    {
        xs.push_back(x);
        ys.push_back(f(x));
    }
    return ExtrapolatingCubicTable(std::move(xs), std::move(ys));
}

TEST(ExtrapolatingCubicTable, PointsOnALineGiveThatLineEverywhere)
{
    // Eleven points from -2 to 3; the slopes reported at both ends must equal the line's slope of
    // 3.
    const auto table = makeTable(11, -2.0, 0.5, [](double x) { return 3.0 * x - 1.0; });

    EXPECT_DOUBLE_EQ(table.getLowSlope(), 3.0);
    EXPECT_DOUBLE_EQ(table.getHighSlope(), 3.0);
    // The tolerance grows with |x| because extrapolated values grow linearly; at x = 50 it allows
    // about 5.1e-11.
    for (double x = -50.0; x <= 50.0; x += 0.37)
        EXPECT_NEAR(table.valueAt(x), 3.0 * x - 1.0, 1e-12 * (1.0 + std::fabs(x))) << x;
}

TEST(ExtrapolatingCubicTable, InnerGridPointsReturnTheirOrdinates)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 9; ++i)
    {
        xs.push_back(0.25 * i);
        ys.push_back(std::sin(3.0 * xs.back()));
    }
    const std::vector<double> xsCopy = xs, ysCopy = ys;
    const ExtrapolatingCubicTable table(std::move(xs), std::move(ys));

    // The constructor is expected to take over both vectors, so the originals are compared through
    // copies.
    EXPECT_TRUE(xs.empty());
    EXPECT_TRUE(ys.empty());
    for (size_t i = 0; i < xsCopy.size(); ++i)
        EXPECT_NEAR(table.valueAt(xsCopy[i]), ysCopy[i], 1e-15) << i;
}

TEST(ExtrapolatingCubicTable, SplineIsSmoothAndNaturalBetweenPoints)
{
    // The natural spline of a smooth function stays close to it and is continuous across
    // every knot.
    const auto table = makeTable(41, 0.0, 0.05, [](double x) { return std::exp(-x) * std::sin(4.0 * x); });
    for (double x = 0.2; x < 1.8; x += 0.001)
        EXPECT_NEAR(table.valueAt(x), std::exp(-x) * std::sin(4.0 * x), 2e-4) << x;

    for (int i = 1; i < 40; ++i)
    {
        const double knot = 0.05 * i;
        // Values 1e-9 either side of each interior knot must agree to 1e-8.
        EXPECT_NEAR(table.valueAt(knot - 1e-9), table.valueAt(knot + 1e-9), 1e-8) << knot;
    }
}

TEST(ExtrapolatingCubicTable, FarOutsideTheGridFollowsTheEndLines)
{
    const auto table = makeTable(5, 0.0, 1.0, [](double x) { return x * x; });
    // Low line through (0, 0) and (1, 1); high line through (3, 9) and (4, 16).
    EXPECT_DOUBLE_EQ(table.valueAt(-1e6), -1e6);
    EXPECT_DOUBLE_EQ(table.valueAt(0.0), 0.0);
    EXPECT_DOUBLE_EQ(table.valueAt(4.0), 16.0);
    // The high slope is (16 - 9)/(4 - 3) = 7, so y = 16 + 7(x - 4) = 7x - 12.
    EXPECT_DOUBLE_EQ(table.valueAt(1e6), 7.0 * 1e6 - 12.0);
}

TEST(ExtrapolatingCubicTable, TwoPointsMakeAStraightLine)
{
    // The line through (1, 2) and (3, -2) has slope -2 and intercept 4, and must hold inside and
    // outside the two points.
    const ExtrapolatingCubicTable table({ 1.0, 3.0 }, { 2.0, -2.0 });
    for (double x : { -100.0, 1.0, 1.5, 2.0, 2.999, 3.0, 100.0 })
        EXPECT_NEAR(table.valueAt(x), 4.0 - 2.0 * x, 1e-12) << x;
}

TEST(ExtrapolatingCubicTable, FewerThanTwoPointsMakeAConstant)
{
    const ExtrapolatingCubicTable single({ 0.5 }, { 7.0 });
    const ExtrapolatingCubicTable none({}, {});
    for (double x : { -1e9, 0.5, 0.75, 1e9 })
    {
        EXPECT_EQ(single.valueAt(x), 7.0);
        EXPECT_EQ(none.valueAt(x), 0.0);
    }
}

TEST(ExtrapolatingCubicTable, GridBuiltByRepeatedAdditionStaysContinuousNearItsEnd)
{
    // 0.1 added 700 times from -35 ends at 35.000000000000455; queries just below the last
    // point must use a real segment, not run past the coefficients.
    const auto table = makeTable(701, -35.0, 0.1, [](double x) { return std::tanh(x / 10.0); });
    const double last = table.getInterpolator().getXs().back();
    ASSERT_GT(last, 35.0);
    // nextafter toward 0 probes just below the drifted last knot and just above the first one.
    for (double x : { 35.0, std::nextafter(last, 0.0), 34.95, -34.95, std::nextafter(-35.0, 0.0) })
    {
        const double y = table.valueAt(x);
        EXPECT_TRUE(std::isfinite(y)) << x;
        EXPECT_NEAR(y, std::tanh(x / 10.0), 1e-6) << x;
    }
    EXPECT_TRUE(std::isnan(table.valueAt(std::nan(""))));
}

} // namespace
} // namespace tarvex
