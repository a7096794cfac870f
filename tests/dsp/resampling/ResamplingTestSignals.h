#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace tarvex {
namespace testing {

constexpr double pi = 3.14159265358979323846;

// A sine on an exact DFT bin of `period` samples, so that a rectangular window
// over whole periods has no leakage: stopband figures near 140 dB stay measurable.
inline std::vector<double> binSine(int bin, int period, int length, double amplitude = 1.0)
{
    std::vector<double> x(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
    {
        const int64_t phase = (static_cast<int64_t>(bin) * n) % period;
        x[static_cast<size_t>(n)] = amplitude * std::sin(2.0 * pi * static_cast<double>(phase) / period);
    }
    return x;
}

// Complex amplitude of bin `bin` over `length` samples: a unit sine there has magnitude 1.
inline std::complex<double> binAmplitude(const double* x, int length, int bin)
{
    std::complex<double> sum = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const int64_t phase = (static_cast<int64_t>(bin) * n) % length;
        const double angle = 2.0 * pi * static_cast<double>(phase) / length;
        sum += x[n] * std::complex<double>(std::cos(angle), -std::sin(angle));
    }
    return 2.0 * sum / static_cast<double>(length);
}

inline double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Deterministic white noise in [−amplitude, amplitude).
inline std::vector<double> noise(int length, uint32_t seed, double amplitude = 1.0)
{
    std::vector<double> x(static_cast<size_t>(length));
    uint32_t state = seed;
    for (double& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = amplitude * (static_cast<double>(state >> 8) / 8388608.0 - 1.0);
    }
    return x;
}

} // namespace testing
} // namespace tarvex
