#pragma once

namespace tarvex {

// First-order high-pass through which every stage's output leaves:
// y[n] = a (y[n-1] + x[n] - x[n-1]), a = k / (1 + k), k = fs / (2 pi fc).
class OnePoleHighPass
{
public:
    // Construction or between blocks; never allocates.
    void prepare(double cutoffHz, double sampleRateHz) noexcept
    {
        cutoff = cutoffHz;
        sampleRate = sampleRateHz;
        samplePeriod = 1.0 / sampleRateHz;
        updateCoefficient();
    }

    void setCutoff(double cutoffHz) noexcept
    {
        cutoff = cutoffHz;
        updateCoefficient();
    }

    void setSampleRate(double sampleRateHz) noexcept
    {
        sampleRate = sampleRateHz;
        samplePeriod = 1.0 / sampleRateHz;
        updateCoefficient();
    }

    // Audio thread.
    void reset() noexcept { previousInput = previousOutput = 0.0; }

    // Audio thread: starts the filter as if it had long seen x1 and last produced y1.
    void prime(double x1, double y1) noexcept
    {
        previousInput = x1;
        previousOutput = y1;
    }

    // Audio thread.
    double processSample(double x) noexcept
    {
        const double y = coefficient * (previousOutput + x - previousInput);
        previousInput = x;
        previousOutput = y;
        return y;
    }

    // Audio thread; in and out may be the same array.
    void processBlock(const double* in, double* out, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = processSample(in[i]);
    }

    double getCoefficient() const noexcept { return coefficient; }
    double getCutoff() const noexcept { return cutoff; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getPreviousInput() const noexcept { return previousInput; }
    double getPreviousOutput() const noexcept { return previousOutput; }

private:
    void updateCoefficient() noexcept
    {
        const double k = sampleRate / (2.0 * 3.14159265358979323846 * cutoff);
        coefficient = k / (1.0 + k);
    }

    double coefficient = 0.0;
    double cutoff = 1.0;
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    double previousInput = 0.0;
    double previousOutput = 0.0;
};

} // namespace tarvex
