#pragma once

// Signals a tuner meets, for its tests and its bench: a held tone, a plucked
// string, mains hum, and a way to run them through a Tuner as the program
// would (period by period, polling as it goes).

#include "tuner/Tuner.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace tarvex {
namespace tunersignals {

inline double dBFS(double dB)
{
    return std::pow(10.0, dB / 20.0);
}

inline std::vector<float> sine(double hz, double seconds, double rate, double peak = 0.3)
{
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = static_cast<float>(peak * std::sin(2.0 * M_PI * hz * static_cast<double>(n) / rate + 0.3));
    return x;
}

// A plucked string's DI: six partials, the higher ones weaker and dying
// faster, the whole falling `decayDbPerSecond`, with a 2 ms attack. A stiff
// string's partials lie sharp of the harmonics, partial n at
// n f sqrt(1 + B n^2); a guitar's strings have B around 1e-4.
inline std::vector<float> pluck(double hz, double seconds, double rate, double peak = 0.3,
                                double decayDbPerSecond = 20.0, double inharmonicity = 0.0)
{
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = static_cast<double>(n) / rate;
        double s = 0.0;
        for (int h = 1; h <= 6 && h * hz < rate / 2; ++h)
            s += std::pow(10.0, -(decayDbPerSecond * (1.0 + 0.3 * h)) * t / 20.0) *
                 std::sin(2.0 * M_PI * hz * h * std::sqrt(1.0 + inharmonicity * h * h) * t + 0.7 * h) / h;
        const double attack = std::min(1.0, t / 0.002);
        x[n] = static_cast<float>(peak * attack * s / 2.45);
    }
    return x;
}

// A plucked string by Karplus-Strong, as the demo DI generator makes them: a
// delay line of one period filled with noise, an averaging loop filter (half
// a sample of delay) and a first-order all-pass for the fractional rest;
// the waveform changes from period to period as a real string's does.
inline std::vector<float> karplusStrong(double hz, double seconds, double rate, double peak = 0.3,
                                        unsigned seed = 9)
{
    const double loopDelay = rate / hz - 0.5;
    auto size = static_cast<size_t>(std::floor(loopDelay));
    double fraction = loopDelay - static_cast<double>(size);
    if (fraction < 0.1) // keeps the all-pass coefficient well inside (-1, 1)
    {
        --size;
        fraction += 1.0;
    }
    const double allpass = (1.0 - fraction) / (1.0 + fraction);
    const double loopGain = std::pow(10.0, -3.0 / (2.5 * hz)); // -60 dB in 2.5 s
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> line(size);
    for (double& v : line)
        v = uniform(random);
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    double previous = 0.0, allpassIn = 0.0, allpassOut = 0.0;
    size_t position = 0;
    for (float& out : x)
    {
        const double current = line[position];
        const double averaged = 0.5 * (current + previous);
        previous = current;
        allpassOut = allpass * (averaged - allpassOut) + allpassIn;
        allpassIn = averaged;
        line[position] = allpassOut * loopGain;
        position = (position + 1) % size;
        out = static_cast<float>(peak * 0.5 * current);
    }
    return x;
}

// Mains hum as a single coil picks it up: the fundamental with odd and even
// harmonics, the whole peaking at `peakDb`.
inline std::vector<float> hum(double mainsHz, double seconds, double rate, double peakDb = -60.0)
{
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    const double amplitudes[] = { 1.0, 0.3, 0.5, 0.15, 0.25, 0.1 };
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double t = static_cast<double>(n) / rate;
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += amplitudes[h - 1] * std::sin(2.0 * M_PI * mainsHz * h * t + h);
        x[n] = static_cast<float>(dBFS(peakDb) * s / 2.3);
    }
    return x;
}

inline void addNoise(std::vector<float>& x, double rmsDb, unsigned seed = 3)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, static_cast<float>(dBFS(rmsDb)));
    for (float& v : x)
        v += normal(random);
}

// Pushes `x` one period at a time and polls after each, as an audio thread
// and a prompt main loop would; calls `seen` with the frames pushed so far
// and the reading after every poll.
inline void play(Tuner& tuner, const std::vector<float>& x, int period,
                 const std::function<void(size_t, const std::optional<TunerReading>&)>& seen = {})
{
    for (size_t i = 0; i < x.size(); i += static_cast<size_t>(period))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(period), x.size() - i));
        tuner.pushSamples(x.data() + i, n);
        tuner.poll();
        if (seen)
            seen(i + static_cast<size_t>(n), tuner.getReading());
    }
}

// What the readings of `x` were: how many polls showed one, the largest
// error in cents from `trueHz` among them, and when the first came.
struct Readings
{
    int shown = 0;
    double worstCents = 0.0;
    std::optional<double> firstSeconds;
    std::optional<TunerReading> last;
};

inline Readings readingsOf(Tuner& tuner, const std::vector<float>& x, double trueHz, double rate, int period = 64)
{
    Readings r;
    play(tuner, x, period, [&](size_t frames, const std::optional<TunerReading>& reading) {
        if (!reading)
            return;
        ++r.shown;
        r.last = reading;
        if (trueHz > 0.0)
            r.worstCents = std::max(r.worstCents, std::abs(1200.0 * std::log2(reading->frequency / trueHz)));
        if (!r.firstSeconds)
            r.firstSeconds = static_cast<double>(frames) / rate;
    });
    return r;
}

} // namespace tunersignals
} // namespace tarvex
