#include "ResamplingTestSignals.h"

#include "dsp/resampling/OversamplingPrototypes.h"
#include "dsp/resampling/PolyphaseIIR2XDownsampler.h"
#include "dsp/resampling/PolyphaseIIR2XUpsampler.h"
#include "dsp/resampling/PolyphaseIIRDesigner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex {
namespace {

using namespace tarvex::testing;
using Upsampler = PolyphaseIIR2XUpsampler<double, InstructionSet::SSE2>;
using Downsampler = PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2>;

// Host-rate samples of the measured window, and enough before it for the
// slowest pole (0.99 per pair) to fall below the noise.
constexpr int measured = 4096;
constexpr int settling = 8192;

struct RejectionCase
{
    PolyphaseIIRPrototype<double> prototype;
    double attenuation;  // design figure, dB
    double rejectedFrom; // frequency normalised to the raised rate, inside the stopband
};

// Each stage near its stopband edge (0.25 + t) and far out (0.45).
const RejectionCase rejectionCases[] = {
    { OversamplingPrototypes::firstStage, 139.90, 0.26 },  { OversamplingPrototypes::firstStage, 139.90, 0.45 },
    { OversamplingPrototypes::secondStage, 86.69, 0.275 }, { OversamplingPrototypes::secondStage, 86.69, 0.45 },
    { OversamplingPrototypes::thirdStage, 53.60, 0.30 },   { OversamplingPrototypes::thirdStage, 53.60, 0.45 },
};

class StageRejection : public ::testing::TestWithParam<RejectionCase>
{
protected:
    void SetUp() override
    {
        const auto& prototype = GetParam().prototype;
        const int sections = PolyphaseIIRDesigner::computeSectionsPerPath(prototype);
        std::vector<double> coefficients(static_cast<size_t>(2 * sections));
        PolyphaseIIRDesigner::computeCoefficients(prototype.transitionBandwidth, sections, coefficients.data());
        upsampler = std::make_unique<Upsampler>(coefficients.data(), sections);
        downsampler = std::make_unique<Downsampler>(coefficients.data(), sections);
    }

    // Bin of the raised-rate window (2·measured samples) for the rejected frequency.
    int rejectedBin() const { return static_cast<int>(GetParam().rejectedFrom * 2 * measured + 0.5); }

    std::unique_ptr<Upsampler> upsampler;
    std::unique_ptr<Downsampler> downsampler;
};

// A host tone at f leaves an image at half the raised rate minus f; with f
// chosen so that the image falls in the stopband, the image must sit at least
// the design attenuation below the tone.
TEST_P(StageRejection, UpsamplerRejectsTheImageByTheDesignAttenuation)
{
    const int imageBin = rejectedBin();
    const int toneBin = measured - imageBin; // same bin index in the raised window
    const std::vector<double> in = binSine(toneBin, measured, settling + measured);
    std::vector<double> out(2 * in.size());
    upsampler->process(0, in.data(), out.data(), static_cast<int>(in.size()));

    const double* window = out.data() + 2 * settling;
    const double tone = std::abs(binAmplitude(window, 2 * measured, toneBin));
    const double image = std::abs(binAmplitude(window, 2 * measured, imageBin));
    EXPECT_NEAR(decibels(tone), 0.0, 1e-4); // passband ripple of the cheapest stage is 2e-5 dB
    EXPECT_LE(decibels(image / tone), -GetParam().attenuation);
}

// A raised-rate tone in the stopband folds down to the host band; it must
// arrive at least the design attenuation below its level.
TEST_P(StageRejection, DownsamplerRejectsTheAliasByTheDesignAttenuation)
{
    const int toneBin = rejectedBin();
    const std::vector<double> in = binSine(toneBin, 2 * measured, 2 * (settling + measured));
    std::vector<double> out(in.size() / 2);
    downsampler->process(1, in.data(), out.data(), static_cast<int>(out.size()));

    const int aliasBin = measured - toneBin;
    const double alias = std::abs(binAmplitude(out.data() + settling, measured, aliasBin));
    EXPECT_LE(decibels(alias), -GetParam().attenuation);
}

INSTANTIATE_TEST_SUITE_P(PreampStages, StageRejection, ::testing::ValuesIn(rejectionCases),
                         [](const ::testing::TestParamInfo<RejectionCase>& info) {
                             return "sections" + std::to_string(info.param.prototype.coefficientsPerPath) + "_at"
                                 + std::to_string(static_cast<int>(info.param.rejectedFrom * 1000.0 + 0.5));
                         });

TEST(PolyphaseIIR2XResamplerTest, ClearStateForgetsEveryHistory)
{
    const double coefficients[] = { 0.3, 0.6, 0.8, 0.9 };
    Upsampler upsampler(coefficients, 2);
    Downsampler downsampler(coefficients, 2);
    const std::vector<double> loud = noise(64, 7);
    std::vector<double> up(128), down(64);
    for (int channel = 0; channel < 2; ++channel)
    {
        upsampler.process(channel, loud.data(), up.data(), 64);
        downsampler.process(channel, up.data(), down.data(), 64);
    }
    upsampler.clearState();
    downsampler.clearState();

    const std::vector<double> silence(128, 0.0);
    for (int channel = 0; channel < 2; ++channel)
    {
        upsampler.process(channel, silence.data(), up.data(), 64);
        downsampler.process(channel, silence.data(), down.data(), 1); // the carried half pair too
        EXPECT_EQ(up, silence);
        EXPECT_EQ(down[0], 0.0);
    }
}

} // namespace
} // namespace tarvex
