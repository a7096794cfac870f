/*
 * Checks LoadMeter: add() takes a period's busy time and its length, and take() reports the
 * average share, the peak share and the period count since the last take, then starts over.
 */
#include "standalone/LoadMeter.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(LoadMeter, ReportsTheShareOfThePeriodsSinceTheLastReport)
{
    LoadMeter meter;
    meter.add(1000, 10000); // 10 %
    meter.add(3000, 10000); // 30 %
    const LoadMeter::Report report = meter.take();
    // (0.1 + 0.3) / 2 = 0.2: each period weighs the same.
    EXPECT_DOUBLE_EQ(report.average, 0.2);
    EXPECT_NEAR(report.peak, 0.3, 1e-6);
    EXPECT_EQ(report.periods, 2u);

    const LoadMeter::Report empty = meter.take();
    EXPECT_EQ(empty.average, 0.0);
    EXPECT_EQ(empty.peak, 0.0);
    EXPECT_EQ(empty.periods, 0u);
}

TEST(LoadMeter, AnOverrunShowsAsMoreThanTheWholePeriod)
{
    LoadMeter meter;
    meter.add(15000, 10000);
    EXPECT_NEAR(meter.take().peak, 1.5, 1e-6);
}

} // namespace
} // namespace tarvex
