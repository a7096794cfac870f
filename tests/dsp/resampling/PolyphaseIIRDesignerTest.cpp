/*
 * Checks PolyphaseIIRDesigner against the three preamp stages in OversamplingPrototypes: the
 * section count each derives, its all-pass coefficients to six places and its stopband attenuation
 * to two. It also checks that asking for an attenuation gives back the count reaching it, that
 * derived counts are even and never fall as the attenuation rises, and that prototypes out of
 * range still give a bounded count and finite coefficients in [0, 1). Prototypes are written as
 * transition bandwidth, attenuation in dB and sections per path, where a nonzero count overrides
 * the attenuation.
 */
#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIRDesigner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvex {
namespace {

struct StageDesign
{
    PolyphaseIIRPrototype<double> prototype;
    double attenuation; // dB, two places
    std::vector<double> coefficients; // six places, ascending
};

// The product's three stages, outermost first, with their published figures.
const StageDesign preampStages[] = {
    { OversamplingPrototypes::firstStage, 139.90,
      { 0.021275, 0.081598, 0.171636, 0.279108, 0.39196, 0.500624, 0.598913, 0.683813, 0.754723, 0.812572, 0.859088,
        0.896304, 0.926253, 0.950842, 0.971814, 0.990781 } },
    { OversamplingPrototypes::secondStage, 86.69,
      { 0.05177, 0.18746, 0.362656, 0.535497, 0.682536, 0.798411, 0.888716, 0.964007 } },
    { OversamplingPrototypes::thirdStage, 53.60, { 0.120732, 0.390362, 0.663202, 0.890787 } },
};

class PreampStageDesign : public ::testing::TestWithParam<StageDesign>
{
};

TEST_P(PreampStageDesign, CoefficientsAndAttenuationMatchTheirPublishedValues)
{
    const StageDesign& stage = GetParam();
    const int sections = PolyphaseIIRDesigner::computeSectionsPerPath(stage.prototype);
    // Two coefficients per section, one for each path: the first stage's 8 sections give 16
    // values.
    ASSERT_EQ(2 * sections, static_cast<int>(stage.coefficients.size()));

    std::vector<double> designed(stage.coefficients.size());
    PolyphaseIIRDesigner::computeCoefficients(stage.prototype.transitionBandwidth, sections, designed.data());
    for (size_t i = 0; i < designed.size(); ++i)
        EXPECT_NEAR(designed[i], stage.coefficients[i], 5e-7 + 1e-12) << "coefficient " << i;

    // 0.005 dB is half a unit in the second place.
    EXPECT_NEAR(PolyphaseIIRDesigner::computeStopbandAttenuation(stage.prototype.transitionBandwidth, sections),
                stage.attenuation, 0.005);
}


TEST(OversamplingPrototypesTest, ListsThePreampStagesOutermostFirst)
{
    const Array<PolyphaseIIRPrototype<double>>& prototypes = OversamplingPrototypes::getPreampPrototypes();
    ASSERT_EQ(prototypes.size(), 3);
    const double bandwidths[] = { 0.01, 0.025, 0.05 };
    const int sections[] = { 8, 4, 2 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(prototypes[i].transitionBandwidth, bandwidths[i]);
        // Zero attenuation, since each stage gives its section count explicitly.
        EXPECT_EQ(prototypes[i].stopbandAttenuation, 0.0);
        EXPECT_EQ(prototypes[i].coefficientsPerPath, sections[i]);
    }
}

// Asking for a design's own attenuation instead of its count gives that
// count back, for the stage's count and for the next even one.
TEST_P(PreampStageDesign, AttenuationAskedForGivesBackTheSectionCount)
{
    const StageDesign& stage = GetParam();
    const double t = stage.prototype.transitionBandwidth;
    const int sections = stage.prototype.coefficientsPerPath;
    // The stage's own count and the next even one, both reachable by a derived design.
    for (int n : { sections, sections + 2 })
    {
        const double reached = PolyphaseIIRDesigner::computeStopbandAttenuation(t, n);
        // Asking for 0.5 dB less than n sections reach must give exactly n, neither fewer nor
        // more.
        EXPECT_EQ(PolyphaseIIRDesigner::computeSectionsPerPath({ t, reached - 0.5, 0 }), n);
    }
    EXPECT_EQ(PolyphaseIIRDesigner::computeSectionsPerPath({ t, 1000.0, sections }), sections)
        << "an explicit count wins over the attenuation";
}

INSTANTIATE_TEST_SUITE_P(Stages, PreampStageDesign, ::testing::ValuesIn(preampStages),
                         [](const ::testing::TestParamInfo<StageDesign>& info) {
                             return "sections" + std::to_string(info.param.prototype.coefficientsPerPath);
                         });

TEST(PolyphaseIIRDesignerTest, DerivedSectionCountsAreEvenAndGrowWithTheAttenuation)
{
    int previous = 0;
    for (double attenuation = 1.0; attenuation < 200.0; attenuation += 3.0)
    {
        // Bandwidth 0.02 with counts left to be derived from attenuations of 1, 4, 7 … 199 dB.
        const int sections = PolyphaseIIRDesigner::computeSectionsPerPath({ 0.02, attenuation, 0 });
        EXPECT_EQ(sections % 2, 0) << attenuation << " dB";
        EXPECT_GE(sections, previous) << attenuation << " dB";
        previous = sections;
    }
    // The highest attenuations asked for must need more than two sections.
    EXPECT_GT(previous, 2);
}

// Prototypes outside the valid ranges still give a stable filter: every
// all-pass coefficient finite and inside [0, 1).
TEST(PolyphaseIIRDesignerTest, OutOfRangePrototypesStillGiveStableSections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers zero, negative, too wide and NaN bandwidths; negative, NaN, infinite and huge
    // attenuations; a huge and an odd explicit count; and a tiny bandwidth asked for 300 dB.
    const PolyphaseIIRPrototype<double> prototypes[] = {
        { 0.0, 0.0, 4 },   { -1.0, 0.0, 4 },  { 0.5, 0.0, 4 },   { 7.0, 0.0, 4 },  { nan, 0.0, 4 },
        { 0.01, 0.0, 0 },  { 0.01, -20.0, 0 }, { 0.01, nan, 0 },  { 0.01, inf, 0 }, { 0.01, 1e6, 0 },
        { 0.01, 0.0, 1000 }, { 0.49, 0.0, 3 }, { 1e-9, 300.0, 0 },
    };
    for (const auto& prototype : prototypes)
    {
        SCOPED_TRACE(::testing::Message() << "t " << prototype.transitionBandwidth << ", A "
                                          << prototype.stopbandAttenuation << ", n " << prototype.coefficientsPerPath);
        const int sections = PolyphaseIIRDesigner::computeSectionsPerPath(prototype);
        // The count must land in [1, maxSectionsPerPath] whatever the input, so the coefficient
        // buffer size stays bounded.
        ASSERT_GE(sections, 1);
        ASSERT_LE(sections, PolyphaseIIRDesigner::maxSectionsPerPath);
        std::vector<double> coefficients(static_cast<size_t>(2 * sections));
        PolyphaseIIRDesigner::computeCoefficients(prototype.transitionBandwidth, sections, coefficients.data());
        for (double c : coefficients)
        {
            EXPECT_TRUE(std::isfinite(c));
            // Coefficients in [0, 1) keep each all-pass section's pole inside the unit circle.
            EXPECT_GE(c, 0.0);
            EXPECT_LT(c, 1.0);
        }
    }
}

} // namespace
} // namespace tarvex
