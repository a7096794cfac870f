/*
 * Exercises the preamp chain built by PreampStages: gain stages with a fully bypassed source,
 * followed by a source follower with an unbypassed source, built from a sample rate and optionally
 * a JFET device. Each stage solves its DC operating point and tabulates device behaviour: drain
 * and gate current for gain stages, a transfer curve for the follower. It then processes samples
 * through those tables, a one-pole high-pass output filter and a load-compensation factor. The
 * tests pin the DC points and impedances, check that each output impedance becomes the next input
 * resistance, and check finiteness under extreme inputs and broken devices. They also check that
 * block and sample processing agree and that the sample rate leaves tables and DC points
 * unchanged.
 */
#include "PreampStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarvex {
namespace {

constexpr double fs = 44100.0;

// Copies of a table's knot abscissas and ordinates, so tests can index them and compare whole
// vectors.
std::vector<double> tableXs(const ExtrapolatingCubicTable& t) { return t.getInterpolator().getXs(); }
std::vector<double> tableYs(const ExtrapolatingCubicTable& t) { return t.getInterpolator().getYs(); }

// Voltage and current tolerances are separate; passing 0 demands exact equality.
void expectPointNear(const OperatingPoint& a, const OperatingPoint& b, double voltage, double current)
{
    EXPECT_NEAR(a.vg, b.vg, voltage);
    EXPECT_NEAR(a.vs, b.vs, voltage);
    EXPECT_NEAR(a.vd, b.vd, voltage);
    EXPECT_NEAR(a.id, b.id, current);
    EXPECT_NEAR(a.ig, b.ig, current);
}

class PreampStagesTest : public ::testing::Test
{
protected:
    PreampStages stages { fs };
    // These references bind into stages, which must be declared first so it is constructed before
    // they are initialised.
    JFETStageFullyBypassedSource& stage1 = *stages.gain[0];
    JFETStageUnbypassedSource& follower = *stages.follower;
};

TEST_F(PreampStagesTest, FirstStageDCPointCutoffAndOutputImpedance)
{
    const OperatingPoint& q = stage1.getQuiescent();
    EXPECT_NEAR(q.vg, 0.0028774, 5e-8);
    EXPECT_NEAR(q.vs, 0.574007, 5e-7);
    EXPECT_NEAR(q.vd, 15.7491, 5e-5);
    EXPECT_NEAR(q.id, 4.78915e-4, 5e-10);
    EXPECT_NEAR(q.ig, -5.75482e-7, 5e-13);
    // At this negative Vgs the gate junction's parallel conductance carries the gate current.
    EXPECT_NEAR(q.ig, (q.vg - q.vs) * 1e-6, 1e-8);

    EXPECT_NEAR(stage1.getCutoffDrainSourceVoltage(), 17.944, 5e-4);
    EXPECT_NEAR(stage1.outputImpedance(), 4699.75, 5e-3);
    EXPECT_NEAR(stage1.getLoadCompensation(), 1.02611, 5e-6);
    // The factor is (Rout + 180 kΩ) / 180 kΩ; 184699.75 / 180000 gives 1.02611.
    EXPECT_DOUBLE_EQ(stage1.getLoadCompensation(), (stage1.outputImpedance() + 180000.0) / 180000.0);
}

TEST_F(PreampStagesTest, OutputImpedancesAndDrainVoltagesOfTheChain)
{
    // Per stage: output impedance, its tolerance, which widens down the chain, and the DC drain
    // voltage.
    const struct { double rout, tolerance, vd; } expected[4] = {
        { 4699.75, 5e-3, 15.749 }, { 11996.1, 5e-2, 9.847 }, { 9998.5, 5e-2, 12.626 }, { 14994.0, 0.5, 8.055 }
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(stages.gain[i]->outputImpedance(), expected[i].rout, expected[i].tolerance);
        EXPECT_NEAR(stages.gain[i]->getQuiescent().vd, expected[i].vd, 5e-4);
        if (i > 0)
        {
            // Each later stage's input resistance must be exactly the previous stage's output
            // impedance.
            EXPECT_EQ(stages.gain[i]->getParameters().inputResistance, stages.gain[i - 1]->outputImpedance());
        }
    }

    EXPECT_NEAR(follower.outputImpedance(), 57.43, 5e-3);
    EXPECT_EQ(follower.outputImpedance(), follower.getSourceOutputImpedance());
    // The follower compensates for a 100 kΩ load rather than 180 kΩ.
    EXPECT_DOUBLE_EQ(follower.getLoadCompensation(), (follower.outputImpedance() + 100000.0) / 100000.0);
}

TEST_F(PreampStagesTest, LoadedSolveAtZeroInputStaysAtTheDCPoint)
{
    // The coupled loads carry no current at the DC point.
    for (const JFETStageBase* stage : { static_cast<const JFETStageBase*>(&stage1), static_cast<const JFETStageBase*>(&follower) })
    {
        OperatingPoint p = stage->getQuiescent();
        // solveLoaded is const and writes the solved point into p; started at the DC point with
        // zero input, it must stay there.
        stage->solveLoaded(p, 0.0);
        expectPointNear(p, stage->getQuiescent(), 1e-6, 1e-9);

        // The unloaded solve finds the same point from the textbook initial guess.
        OperatingPoint guess;
        // Only the drain voltage is set; every other field keeps OperatingPoint's default.
        guess.vd = 9.0;
        stage->solveQuiescent(guess, 0.0);
        EXPECT_NEAR(guess.vd, stage->getQuiescent().vd, 1e-6);
        EXPECT_NEAR(guess.vs, stage->getQuiescent().vs, 1e-6);
    }
}

TEST_F(PreampStagesTest, EveryTablePointIsFiniteAndTheFollowerTableEndsAtWholeVolts)
{
    for (const auto& stage : stages.gain)
        for (const ExtrapolatingCubicTable* t : { &stage->getDrainCurrentTable(), &stage->getGateCurrentTable() })
        {
            // At least two knots means the table interpolates instead of returning a constant.
            ASSERT_GE(t->getInterpolator().getCount(), 2);
            for (double y : tableYs(*t))
                ASSERT_TRUE(std::isfinite(y));
        }

    const std::vector<double> xs = tableXs(follower.getTransferTable());
    ASSERT_EQ(xs.size(), 701u);
    EXPECT_EQ(xs.front(), -35.0);
    // The last knot need only be within 1e-12 of 35 V, so rounding in how the grid is built is
    // allowed.
    EXPECT_NEAR(xs.back(), 35.0, 1e-12);
    for (double y : tableYs(follower.getTransferTable()))
        ASSERT_TRUE(std::isfinite(y));

    // The drain-current table spans cut-off (no current) to the bottomed-out drain.
    const std::vector<double> ids = tableYs(stage1.getDrainCurrentTable());
    EXPECT_NEAR(ids.front(), 0.0, 1e-9);
    EXPECT_GT(ids.back(), 3.0 * stage1.getQuiescent().id);
}

TEST_F(PreampStagesTest, InputCapacitanceEstimates)
{
    EXPECT_EQ(stage1.inputCapacitance(), 1e-18);
    const JFETDevice& d = getSharedJFETDevice();
    EXPECT_DOUBLE_EQ(follower.inputCapacitance(), 2.0 * d.gateDrainCapacitance + d.gateSourceCapacitance);
}

TEST_F(PreampStagesTest, SilentInputKeepsEveryStageAtItsDCPoint)
{
    // The tables reproduce the DC currents only to their accuracy (the gate current below
    // 0 V comes from the table's first line), so each stage moves a few millivolts at most.
    std::vector<double> buffer(static_cast<size_t>(fs));
    for (const auto& stage : stages.gain)
    {
        const double vs = stage->getQuiescent().vs;
        // Source-voltage slope times bypass capacitance is the net current into the capacitor; at
        // the DC point it must be under 2 µA.
        EXPECT_NEAR(stage->sourceVoltageDerivative(0.0, vs) * stage->getSourceBypassCapacitance(), 0.0, 2e-6);

        std::fill(buffer.begin(), buffer.end(), 0.0);
        // Processed in place: input and output are the same buffer.
        stage->processBlock(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_NEAR(stage->state().vs, vs, 1e-3);
        // By the end of the second the high-passed output has settled to within 1e-9 of zero.
        EXPECT_NEAR(buffer.back(), 0.0, 1e-9);
        for (double y : buffer)
            ASSERT_LT(std::fabs(y), 0.02);
    }

    // The follower's output filter rests on its table's value for 0 V.
    std::fill(buffer.begin(), buffer.end(), 0.0);
    follower.processBlock(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
    for (double y : buffer)
        ASSERT_EQ(y, 0.0);
}

TEST_F(PreampStagesTest, FirstStageAmplifiesAndInverts)
{
    // Small-signal gain of the common-source stage: about gm (Rd || Rdl), gm ~ 2.9 mS.
    const double amplitude = 0.01, frequency = 1000.0;
    double correlation = 0.0, power = 0.0;
    for (int n = 0; n < 44100; ++n)
    {
        // A 10 mV, 1 kHz sine; only the second half is accumulated, so start-up transients are
        // skipped.
        const double x = amplitude * std::sin(2.0 * M_PI * frequency * n / fs);
        const double y = stage1.processSample(x);
        if (n >= 22050)
        {
            correlation += x * y;
            power += x * x;
        }
    }
    // Projecting output onto input gives the in-phase gain; a negative value means inversion,
    // expected between -10 and -17.
    const double gain = correlation / power;
    EXPECT_LT(gain, -10.0);
    EXPECT_GT(gain, -17.0);
}

TEST_F(PreampStagesTest, PositiveInputDrivesGateCurrentThroughTheInputResistance)
{
    const double rin = stage1.getParameters().inputResistance;
    // One hundred samples at +3 V drive the gate hard positive.
    for (int n = 0; n < 100; ++n)
        stage1.processSample(3.0);

    const OperatingPoint& s = stage1.state();
    EXPECT_GT(s.ig, 1e-5);
    // The gate current drops across the input resistance, so vg = 3 - Rin·ig exactly.
    EXPECT_DOUBLE_EQ(s.vg, 3.0 - rin * s.ig);
    EXPECT_LT(s.vg, 3.0 - 0.5);
}

TEST_F(PreampStagesTest, InputsFarOutsideTheTablesFollowTheEndLines)
{
    const auto& gate = stage1.getGateCurrentTable();
    const std::vector<double> gx = tableXs(gate), gy = tableYs(gate);
    const size_t n = gx.size();
    // Slope of the gate table's last segment.
    const double slope = (gy[n - 1] - gy[n - 2]) / (gx[n - 1] - gx[n - 2]);
    EXPECT_NEAR(gate.valueAt(1000.0), gy[n - 1] + slope * (1000.0 - gx[n - 1]), 1e-12);

    // The follower keeps rising past its table: no clipping at the table's end.
    const auto& transfer = follower.getTransferTable();
    const double atEnd = transfer.valueAt(35.0), beyond = transfer.valueAt(100.0), further = transfer.valueAt(200.0);
    EXPECT_GT(beyond, atEnd + 1.0);
    // Past the table, the difference over 100 V must be 100 times the end slope, to 1e-9.
    EXPECT_NEAR(further - beyond, 100.0 * transfer.getHighSlope(), 1e-9);
    EXPECT_NEAR(transfer.valueAt(-200.0) - transfer.valueAt(-100.0), -100.0 * transfer.getLowSlope(), 1e-9);

    // Below cut-off the drain current continues the line of its first segment.
    const auto& drain = stage1.getDrainCurrentTable();
    const std::vector<double> dx = tableXs(drain), dy = tableYs(drain);
    EXPECT_NEAR(drain.valueAt(-500.0), dy[0] + (dy[1] - dy[0]) / (dx[1] - dx[0]) * (-500.0 - dx[0]), 1e-12);
}

TEST_F(PreampStagesTest, AnyFiniteInputGivesAFiniteOutput)
{
    const double big = std::numeric_limits<double>::max();
    // The largest doubles in alternating sign, a subnormal 1e-310, zero and values beyond the
    // tables.
    const double inputs[] = { big, -big, big, 1e300, -1e300, 1e-310, 0.0, 50.0, -50.0, -big, 0.0 };
    for (const auto& stage : stages.gain)
        for (double x : inputs)
        {
            const double y = stage->processSample(x);
            ASSERT_TRUE(std::isfinite(y)) << x;
            ASSERT_TRUE(std::isfinite(stage->state().vs)) << x;
        }
    for (double x : inputs)
        ASSERT_TRUE(std::isfinite(follower.processSample(x))) << x;
}

TEST_F(PreampStagesTest, BlockProcessingEqualsSampleProcessing)
{
    PreampStages reference(fs);
    std::vector<double> input(1000);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 0.5 * std::sin(0.01 * n) + 0.2 * std::sin(0.37 * n);

    std::vector<double> block = input, single(input.size());
    // Uneven block lengths, processed in place.
    for (size_t start = 0, length = 1; start < block.size(); start += length, length = length * 3 % 97 + 1)
    {
        const int count = static_cast<int>(std::min(length, block.size() - start));
        stage1.processBlock(block.data() + start, block.data() + start, count);
    }
    for (size_t n = 0; n < input.size(); ++n)
        single[n] = reference.gain[0]->processSample(input[n]);
    // Bit-for-bit equality: splitting into blocks must not change any arithmetic.
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ(block[n], single[n]) << n;

    block = input;
    follower.processBlock(block.data(), block.data(), static_cast<int>(block.size()));
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_EQ(block[n], reference.follower->processSample(input[n])) << n;
}

TEST_F(PreampStagesTest, FollowerIsMemorylessApartFromItsOutputFilter)
{
    // Its output is the high-passed transfer curve, whatever came before, and it leaves
    // the running operating point alone.
    OnePoleHighPass filter = follower.getOutputFilter();
    const OperatingPoint before = follower.state();
    // 0.3 recurs between jumps, so any memory beyond the filter would show up.
    for (double x : { 0.3, -2.0, 0.3, 7.5, 0.3 })
        EXPECT_EQ(follower.processSample(x), filter.processSample(follower.getTransferTable().valueAt(x)) * follower.getLoadCompensation());
    expectPointNear(follower.state(), before, 0.0, 0.0);
}

TEST_F(PreampStagesTest, SampleRateChangesNoTableAndNoDCPoint)
{
    const std::vector<double> drain = tableYs(stage1.getDrainCurrentTable());
    const std::vector<double> gate = tableYs(stage1.getGateCurrentTable());
    const std::vector<double> transfer = tableYs(follower.getTransferTable());
    const OperatingPoint q = stage1.getQuiescent();
    const double coefficient = stage1.getOutputFilter().getCoefficient();

    stage1.setSampleRate(176400.0);
    follower.setSampleRate(176400.0);
    // A zero or NaN rate is ignored, leaving 176.4 kHz in place.
    stage1.setSampleRate(0.0); // ignored
    stage1.setSampleRate(std::numeric_limits<double>::quiet_NaN());

    EXPECT_EQ(stage1.getSampleRate(), 176400.0);
    // The output filter coefficient rises with the sample rate.
    EXPECT_GT(stage1.getOutputFilter().getCoefficient(), coefficient);
    EXPECT_EQ(tableYs(stage1.getDrainCurrentTable()), drain);
    EXPECT_EQ(tableYs(stage1.getGateCurrentTable()), gate);
    EXPECT_EQ(tableYs(follower.getTransferTable()), transfer);
    expectPointNear(stage1.getQuiescent(), q, 0.0, 0.0);

    // The DC point does not depend on the rate it was built at either.
    JFETStageFullyBypassedSource other(&getSharedJFETDevice(), 8000.0, stage1.getParameters(), 2.2e-5);
    EXPECT_EQ(tableYs(other.getDrainCurrentTable()), drain);
    expectPointNear(other.getQuiescent(), q, 0.0, 0.0);
}

TEST_F(PreampStagesTest, ResetReturnsToTheDCPointWithAClearedOutputFilter)
{
    for (int n = 0; n < 500; ++n)
        stage1.processSample(std::sin(0.05 * n));
    stage1.reset();
    expectPointNear(stage1.state(), stage1.getQuiescent(), 0.0, 0.0);
    // Filter memory is cleared as well as the operating point.
    EXPECT_EQ(stage1.getOutputFilter().getPreviousInput(), 0.0);
    EXPECT_EQ(stage1.getOutputFilter().getPreviousOutput(), 0.0);
}

//==============================================================================
// Devices that the solvers cannot handle must not break construction or processing.

class BrokenDrainModel final : public JFETDrainCurrentModel
{
public:
    // Every current and derivative is NaN, so no solve can take a finite step.
    double drainCurrent(double, double, double) const noexcept override { return nan; }
    double derivativeDrain(double, double, double) const noexcept override { return nan; }
    double derivativeGate(double, double, double) const noexcept override { return nan; }
    double derivativeSource(double, double, double) const noexcept override { return nan; }
    void evaluate(double& i, double& dg, double& ds, double& dd, double, double, double) const noexcept override
    {
        i = dg = ds = dd = nan;
    }

    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
};

// Tables, impedance, load compensation and a few processed samples must all be finite.
void expectUsableStages(const PreampStages& stages)
{
    for (const auto& stage : stages.gain)
    {
        for (double y : tableYs(stage->getDrainCurrentTable()))
            ASSERT_TRUE(std::isfinite(y));
        for (double y : tableYs(stage->getGateCurrentTable()))
            ASSERT_TRUE(std::isfinite(y));
        ASSERT_TRUE(std::isfinite(stage->outputImpedance()));
        ASSERT_TRUE(std::isfinite(stage->getLoadCompensation()));
        for (double x : { 0.0, 1.0, -1.0, 40.0 })
            ASSERT_TRUE(std::isfinite(stage->processSample(x)));
    }
    for (double y : tableYs(stages.follower->getTransferTable()))
        ASSERT_TRUE(std::isfinite(y));
    for (double x : { 0.0, 1.0, -40.0 })
        ASSERT_TRUE(std::isfinite(stages.follower->processSample(x)));
}

TEST(JFETStageRobustness, EveryDeviceTypeBuildsFiniteStages)
{
    const DummyJFETGateCurrentModel noGate;
    const DiodeBasedJFETGateCurrentModel diodeGate(getJFETGateJunction());
    for (int type = 0; type <= 6; ++type)
    {
        SCOPED_TRACE(type);
        const JFETDeviceType t = getJFETDeviceType(type);
        ShichmanHodgesJFETDrainCurrentModel drain(t.thresholdVoltage, t.transconductance, t.channelLengthModulation);
        // Odd types get the gate that draws nothing and even types the diode gate, so both gate
        // models meet several drain types.
        JFETGateCurrentModel* gate = type % 2 ? const_cast<DummyJFETGateCurrentModel*>(&noGate)
                                              : static_cast<JFETGateCurrentModel*>(const_cast<DiodeBasedJFETGateCurrentModel*>(&diodeGate));
        const JFETDevice device { &drain, gate, t.gateDrainCapacitance, t.gateSourceCapacitance };
        expectUsableStages(PreampStages(fs, device));
    }
}

TEST(JFETStageRobustness, NonFiniteDeviceCurrentsLeaveTheSolvesAtTheirLastGoodPoint)
{
    BrokenDrainModel broken;
    DiodeBasedJFETGateCurrentModel gate(getJFETGateJunction());
    const JFETDevice device { &broken, &gate, 1e-11, 1e-11 };
    const PreampStages stages(fs, device);
    expectUsableStages(stages);

    // The Newton solves keep their initial guess; the gate-source solve returns its entry values.
    const JFETStageFullyBypassedSource& stage = *stages.gain[0];
    OperatingPoint p { 0.1, 0.2, 9.0, 1e-3, 1e-9 };
    const OperatingPoint entry = p;
    // With the broken drain model, the gate-source solve must return p exactly as given.
    stage.solveForGateSource(p, -0.3);
    expectPointNear(p, entry, 0.0, 0.0);
    // The DC solve must leave the drain and source voltages at their starting values.
    stage.solveQuiescent(p, 0.0);
    EXPECT_EQ(p.vd, entry.vd);
    EXPECT_EQ(p.vs, entry.vs);
}

TEST_F(PreampStagesTest, GateSourceSolveRefusesARisingDrainAndHoldsVgs)
{
    OperatingPoint p = stage1.getQuiescent();
    stage1.solveForGateSource(p, -0.8);
    EXPECT_NEAR(p.vg - p.vs, -0.8, 1e-6);
    EXPECT_GT(p.vd, stage1.getQuiescent().vd); // less current, higher drain

    // From a bottomed-out drain, a positive Vgs whose solution lies higher is refused.
    OperatingPoint low = stage1.getQuiescent();
    // A drain at 0.05 V, far below the DC value of about 15.7 V.
    low.vd = 0.05;
    const OperatingPoint entry = low;
    // The solution for Vgs = +0.2 V would need the drain to rise, so the solve leaves the point
    // unchanged.
    stage1.solveForGateSource(low, 0.2);
    expectPointNear(low, entry, 0.0, 0.0);
}

} // namespace
} // namespace tarvex
