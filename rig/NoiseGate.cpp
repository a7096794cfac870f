#include "rig/NoiseGate.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {

double decibelsToGain(double dB)
{
    return std::pow(10.0, dB / 20.0);
}

} // namespace

NoiseGate::NoiseGate()
{
    prepare(sampleRate);
}

void NoiseGate::prepare(double rate)
{
    sampleRate = rate;
    followerDecay = std::exp(-1.0 / (followerReleaseSeconds * rate));
    dcPole = std::exp(-2.0 * M_PI * 20.0 / rate);
    // One pole towards unity: from closed to -1 dB in openingSeconds.
    const double openingFrames = std::max(1.0, openingSeconds * rate);
    openCoefficient = 1.0 - std::pow(1.0 - decibelsToGain(-1.0), 1.0 / openingFrames);
    // A straight line in dB from unity to -range over the release time.
    releaseCoefficient = decibelsToGain(-rangeDb / (releaseSeconds * rate));
    holdFrames = static_cast<int>(std::lround(holdSeconds * rate));
    closedGain = decibelsToGain(-rangeDb);
    reset();
}

void NoiseGate::reset()
{
    dcInput = dcOutput = envelope = 0.0;
    open = false;
    holdLeft = 0;
    updateSettings();
    gain = enabled ? closedGain : 1.0;
}

void NoiseGate::setThresholdDb(float dB)
{
    if (!std::isfinite(dB))
        return;
    thresholdSetting.store(std::clamp(dB, minThresholdDb, maxThresholdDb), std::memory_order_relaxed);
}

void NoiseGate::updateSettings()
{
    enabled = enabledSetting.load(std::memory_order_relaxed);
    const double threshold = thresholdSetting.load(std::memory_order_relaxed);
    openLevel = decibelsToGain(threshold);
    closeLevel = decibelsToGain(threshold - hysteresisDb);
}

bool NoiseGate::computeGains(const float* key, float* gains, int frames)
{
    updateSettings();
    // Switched off and at unity, the gain cannot move within the block.
    const bool applies = enabled || gain != 1.0;
    // The state in locals around the loop.
    double in1 = dcInput, out1 = dcOutput, env = envelope, g = gain;
    bool isOpen = open;
    int hold = holdLeft;
    for (int i = 0; i < frames; ++i)
    {
        const double x = key[i];
        const double y = x - in1 + dcPole * out1;
        in1 = x;
        out1 = y;
        const double level = std::fabs(y);
        env = level > env ? level : env * followerDecay;

        if (env >= openLevel)
        {
            isOpen = true;
            hold = holdFrames;
        }
        else if (isOpen)
        {
            if (env >= closeLevel)
                hold = holdFrames;
            else if (hold > 0)
                --hold;
            else
                isOpen = false;
        }

        if (isOpen || !enabled)
        {
            g += (1.0 - g) * openCoefficient;
            // Within a millionth of unity the rest of the way is inaudible;
            // landing on it exactly lets a switched-off gate drop out.
            if (g > 1.0 - 1e-6)
                g = 1.0;
        }
        else
            g = std::max(g * releaseCoefficient, closedGain);
        gains[i] = static_cast<float>(g);
    }
    dcInput = in1;
    // Keeps denormals out of the filter's and the follower's memory in long silences.
    dcOutput = std::fabs(out1) < 1e-30 ? 0.0 : out1;
    envelope = env < 1e-30 ? 0.0 : env;
    gain = g;
    open = isOpen;
    holdLeft = hold;
    return applies;
}

void NoiseGate::applyGains(const float* gains, float* const* buffers, int channels, int frames)
{
    for (int c = 0; c < channels; ++c)
    {
        float* buffer = buffers[c];
        for (int i = 0; i < frames; ++i)
            buffer[i] *= gains[i];
    }
}

} // namespace tarvex
