/*
 * Checks the diode and JFET current models, each of which reports a current and its partial
 * derivatives through separate calls and through one combined evaluate. The tests require both
 * paths to agree bit for bit and to match central differences. The Shichman-Hodges drain model is
 * probed in cut-off, at the linear/saturation boundary and in each region. The gate models are
 * compared with the plain diode, and the shared device with its stored parameters.
 */
#include "dsp/circuit/DiodeCurrentModel.h"
#include "dsp/circuit/JFETDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex {
namespace {

// The same three values the shared device reports below: saturation current 4.352e-9, exponent
// factor 1/0.0491748 and parallel conductance 1e-6.
const DiodeParameters junction{ 4.352e-9, 1.0 / 0.0491748, 1e-6 };

// Central differences of a three-terminal current against the model's derivatives.
template <typename Model, typename Current>
void expectDerivativesMatchDifferences(const Model& model, Current current, double vg, double vs, double vd)
{
    double i, dg, ds, dd;
    model.evaluate(i, dg, ds, dd, vg, vs, vd);
    const double h = 1e-6;
    // The step is 1e-6 V; the tolerance is relative to the summed derivative sizes, with a 1e-6
    // floor so all-zero derivatives in cut-off still compare.
    const double scale = 1e-6 + std::fabs(dg) + std::fabs(ds) + std::fabs(dd);
    EXPECT_NEAR(dg, (current(vg + h, vs, vd) - current(vg - h, vs, vd)) / (2 * h), 1e-5 * scale);
    EXPECT_NEAR(ds, (current(vg, vs + h, vd) - current(vg, vs - h, vd)) / (2 * h), 1e-5 * scale);
    EXPECT_NEAR(dd, (current(vg, vs, vd + h) - current(vg, vs, vd - h)) / (2 * h), 1e-5 * scale);
}

TEST(ShockleyDiode, ZeroVoltsGivesZeroCurrentAndTheSmallSignalConductance)
{
    const ShockleyDiodeCurrentModel diode(junction);
    // Equal terminal voltages give exactly zero current, whatever their common level.
    EXPECT_EQ(diode.current(0.3, 0.3), 0.0);
    // At 0 V the exponential term's slope is saturation current times exponent factor, and the
    // parallel conductance adds 1e-6.
    EXPECT_DOUBLE_EQ(diode.currentDerivativeAnode(0.0, 0.0), junction.saturationCurrent * junction.exponentFactor + 1e-6);
    EXPECT_DOUBLE_EQ(diode.currentDerivativeCathode(0.0, 0.0), -diode.currentDerivativeAnode(0.0, 0.0));
}

TEST(DiodeModels, EvaluateEqualsTheSingleOperationsAndTheDerivativesAreRight)
{
    const ShockleyDiodeCurrentModel single(junction);
    const ShockleyAntiparallelDiodesCurrentModel pair(junction);
    // Both models are driven through the base pointer, so the overrides are what is checked.
    const DiodeCurrentModel* models[] = { &single, &pair };

    for (const DiodeCurrentModel* model : models)
        for (double v : { -2.0, -0.5, -1e-3, 0.0, 1e-3, 0.25, 0.6, 1.0 })
        {
            // The cathode sits at 0.7 V, so only the difference va - vk = v should matter.
            const double vk = 0.7, va = vk + v;
            double i, dk, da;
            model->evaluate(i, dk, da, vk, va);
            EXPECT_EQ(i, model->current(vk, va));
            EXPECT_EQ(dk, model->currentDerivativeCathode(vk, va));
            EXPECT_EQ(da, model->currentDerivativeAnode(vk, va));
            // The current depends only on the junction voltage, so the two terminal derivatives
            // must be exact negatives.
            EXPECT_EQ(dk, -da);

            const double h = 1e-7;
            EXPECT_NEAR(da, (model->current(vk, va + h) - model->current(vk, va - h)) / (2 * h), 1e-5 * std::fabs(da)) << v;
        }
}

TEST(AntiparallelDiodes, AreOddInTheJunctionVoltage)
{
    const ShockleyAntiparallelDiodesCurrentModel pair(junction);
    for (double v : { 1e-4, 0.1, 0.45, 0.8, 3.0 })
    {
        // The current is odd in the junction voltage and its slope is even.
        EXPECT_EQ(pair.current(0.0, -v), -pair.current(0.0, v));
        EXPECT_EQ(pair.currentDerivativeAnode(0.0, -v), pair.currentDerivativeAnode(0.0, v));
    }
    // At 0.5 V each diode's parallel conductance carries 0.5 µA, and the two exponential terms
    // combine to saturation current times sinh, so the total is twice their sum.
    EXPECT_DOUBLE_EQ(pair.current(0.0, 0.5), 2.0 * (junction.saturationCurrent * std::sinh(0.5 * junction.exponentFactor) + 0.5e-6));
}

class ShichmanHodges : public ::testing::Test
{
protected:
    // Threshold -0.9 V, transconductance 0.002 and channel-length modulation 0.08, the values the
    // shared device is checked against below.
    const ShichmanHodgesJFETDrainCurrentModel model{ -0.9, 0.002, 0.08 };
};

TEST_F(ShichmanHodges, CutOffBoundaryGivesNothing)
{
    // vgs == Vto exactly, with the source away from 0 V.
    double i = 1, dg = 1, ds = 1, dd = 1;
    // Gate 0.1 V and source 1.0 V give vgs = -0.9 V, exactly the threshold; the outputs start at 1
    // to show that they are overwritten.
    model.evaluate(i, dg, ds, dd, 0.1, 1.0, 5.0);
    EXPECT_EQ(i, 0.0);
    EXPECT_EQ(dg, 0.0);
    EXPECT_EQ(ds, 0.0);
    EXPECT_EQ(dd, 0.0);
    EXPECT_EQ(model.drainCurrent(-3.0, 0.0, 10.0), 0.0);
}

TEST_F(ShichmanHodges, SaturationAndLinearRegionsMeetContinuously)
{
    const double vg = -0.3, vs = 0.0;
    // u = vgs - threshold = -0.3 + 0.9 = 0.6 V, the drain-source voltage where the two regions
    // meet.
    const double boundary = (vg - vs) - model.thresholdVoltage; // vds = u
    const double above = std::nextafter(boundary, 1.0);

    double iAt, dgAt, dsAt, ddAt, iAbove, dgAbove, dsAbove, ddAbove;
    model.evaluate(iAt, dgAt, dsAt, ddAt, vg, vs, boundary);
    model.evaluate(iAbove, dgAbove, dsAbove, ddAbove, vg, vs, above);

    // Linear formula at the boundary, square law one step above it.
    EXPECT_DOUBLE_EQ(iAt, 0.002 * boundary * (2 * boundary - boundary) * (1 + 0.08 * boundary));
    EXPECT_DOUBLE_EQ(iAbove, 0.002 * boundary * boundary * (1 + 0.08 * above));
    EXPECT_NEAR(iAbove, iAt, 1e-15);
    EXPECT_NEAR(dgAbove, dgAt, 1e-14);
    EXPECT_NEAR(dsAbove, dsAt, 1e-14);
    EXPECT_NEAR(ddAbove, ddAt, 1e-14);
}

TEST_F(ShichmanHodges, EvaluateEqualsSingleOperationsAndDifferencesInEveryRegion)
{
    const auto current = [this](double g, double s, double d) { return model.drainCurrent(g, s, d); };
    struct Case { double vg, vs, vd; } cases[] = {
        { 0.0, 0.5, 10.0 },  // saturation
        { 0.2, 0.0, 0.3 },   // linear
        { 0.0, 0.3, 0.1 },   // negative vds, linear formula
        { -0.2, 0.0, 0.0 },  // vds = 0
    };
    for (const Case& c : cases)
    {
        double i, dg, ds, dd;
        model.evaluate(i, dg, ds, dd, c.vg, c.vs, c.vd);
        EXPECT_EQ(i, model.drainCurrent(c.vg, c.vs, c.vd));
        EXPECT_EQ(dg, model.derivativeGate(c.vg, c.vs, c.vd));
        EXPECT_EQ(ds, model.derivativeSource(c.vg, c.vs, c.vd));
        EXPECT_EQ(dd, model.derivativeDrain(c.vg, c.vs, c.vd));
        expectDerivativesMatchDifferences(model, current, c.vg, c.vs, c.vd);
    }
    // Negative vds is not mirrored: the current reverses.
    EXPECT_LT(model.drainCurrent(0.0, 0.3, 0.1), 0.0);
}

TEST(GateCurrentModels, DiodeGateFollowsTheJunctionAndDummyDrawsNothing)
{
    const DiodeBasedJFETGateCurrentModel gate(junction);
    const DummyJFETGateCurrentModel dummy;
    const ShockleyDiodeCurrentModel diode(junction);
    const auto current = [&](double g, double s, double d) { return gate.gateCurrent(g, s, d); };

    for (double vgs : { -1.0, -0.1, 0.0, 0.3, 0.6 })
    {
        const double vs = 0.4, vg = vs + vgs, vd = 9.0;
        double i, dg, ds, dd;
        gate.evaluate(i, dg, ds, dd, vg, vs, vd);
        // The gate current is that of a diode with the source as cathode and the gate as anode.
        EXPECT_EQ(i, diode.current(vs, vg));
        EXPECT_EQ(i, gate.gateCurrent(vg, vs, vd));
        EXPECT_EQ(dg, gate.derivativeGate(vg, vs, vd));
        EXPECT_EQ(ds, gate.derivativeSource(vg, vs, vd));
        EXPECT_EQ(dd, 0.0);
        // gateCurrentAt takes vgs alone and must equal a full call with source and drain at 0 V.
        EXPECT_EQ(gate.gateCurrentAt(vgs), gate.gateCurrent(vgs, 0.0, 0.0));
        expectDerivativesMatchDifferences(gate, current, vg, vs, vd);

        dummy.evaluate(i, dg, ds, dd, vg, vs, vd);
        EXPECT_EQ(i + dg + ds + dd, 0.0);
        EXPECT_EQ(dummy.gateCurrent(vg, vs, vd), 0.0);
        EXPECT_EQ(dummy.gateCurrentAt(vgs), 0.0);
        EXPECT_EQ(dummy.derivativeGate(vg, vs, vd) + dummy.derivativeSource(vg, vs, vd) + dummy.derivativeDrain(vg, vs, vd), 0.0);
    }
}

TEST(SharedJFETDevice, IsTheBuiltInTypeWithADiodeGate)
{
    const JFETDevice& device = getSharedJFETDevice();
    // Repeated calls return the same object.
    EXPECT_EQ(&device, &getSharedJFETDevice());
    ASSERT_NE(device.drainModel, nullptr);
    ASSERT_NE(device.gateModel, nullptr);

    const auto* drain = dynamic_cast<const ShichmanHodgesJFETDrainCurrentModel*>(device.drainModel);
    ASSERT_NE(drain, nullptr);
    EXPECT_EQ(drain->thresholdVoltage, -0.9);
    EXPECT_EQ(drain->transconductance, 0.002);
    EXPECT_EQ(drain->channelLengthModulation, 0.08);
    EXPECT_EQ(device.gateDrainCapacitance, 1.076e-11);
    EXPECT_EQ(device.gateSourceCapacitance, 9.56e-12);

    const auto* gate = dynamic_cast<const DiodeBasedJFETGateCurrentModel*>(device.gateModel);
    ASSERT_NE(gate, nullptr);
    // 20.3356... is 1/0.0491748, the same exponent factor as junction above.
    EXPECT_DOUBLE_EQ(gate->diode.exponentFactor, 20.33561905691533);
    EXPECT_EQ(gate->diode.saturationCurrent, 4.352e-9);
    EXPECT_EQ(gate->diode.parallelConductance, 1e-6);

    device.drainModel->refresh(); // a no-op hook, but it must be callable

    // Index 42 yields a type with zero gate-drain capacitance but type 0's threshold voltage.
    EXPECT_EQ(getJFETDeviceType(42).gateDrainCapacitance, 0.0);
    EXPECT_EQ(getJFETDeviceType(42).thresholdVoltage, getJFETDeviceType(0).thresholdVoltage);
}

} // namespace
} // namespace tarvex
