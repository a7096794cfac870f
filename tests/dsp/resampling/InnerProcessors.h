#pragma once

#include "framework/SpecializedAudioProcessor.h"

#include <cmath>

namespace tarvex {
namespace testing {

// Stand-ins for the preamp: one input, one output, double renderer only, and
// counters for what the oversampler tells them. Nothing here allocates while rendering.
class InnerProcessorProbe : public SpecializedAudioProcessor<double>
{
public:
    InnerProcessorProbe() : SpecializedAudioProcessor<double>(48000.0f, 1, 1) {}

    int renders = 0;
    int resets = 0;
    int lastFrames = 0;

protected:
    using AudioProcessor::renderMonoToMono;

    void onReset() override
    {
        ++resets;
        clearHistory();
    }

    void renderMonoToMono(const double* in, double* out, int frames) override
    {
        ++renders;
        lastFrames = frames;
        for (int i = 0; i < frames; ++i)
            out[i] = shape(in[i]);
    }

    virtual double shape(double x) = 0;
    virtual void clearHistory() {}
};

class GainProcessor : public InnerProcessorProbe
{
public:
    explicit GainProcessor(double gain_) : gain(gain_) {}

private:
    double shape(double x) override { return gain * x; }

    double gain;
};

// A driven saturator with feedback of its last output: nonlinear, so it
// makes harmonics the resamplers must handle, and with a history that a reset
// must clear.
class FeedbackSaturator : public InnerProcessorProbe
{
private:
    double shape(double x) override
    {
        previous = std::tanh(4.0 * x + 0.6 * previous);
        return previous;
    }
    void clearHistory() override { previous = 0.0; }

    double previous = 0.0;
};

} // namespace testing
} // namespace tarvex
