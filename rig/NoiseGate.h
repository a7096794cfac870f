#pragma once

#include <atomic>

namespace tarvex {

// A noise gate keyed from the guitar's DI, before any gain, and applied to
// what comes out of the preamp: the strings decide, not the amplified hiss.
//
// Key: a peak follower (instant attack, `followerRelease` decay) on the DI,
// high-passed at 20 Hz so that an interface's DC offset never holds it open.
// The gate opens when the key reaches the threshold and closes once it has
// stayed under threshold - hysteresis for the hold time; the gain then falls
// exponentially (a straight line in dB) to -range dB over the release time,
// and rises to unity within `openingTime` when the gate opens.
//
// Threads: the setters from any thread (atomics, picked up at the next
// block); prepare() while no block runs; computeGains() and applyGains() on
// the audio thread, which allocate nothing and take no lock.
class NoiseGate
{
public:
    // Above a single coil's hum (around -60 dBFS at an interface's input), below a
    // softly picked note's tail.
    static constexpr float defaultThresholdDb = -55.0f;
    static constexpr float minThresholdDb = -90.0f;
    static constexpr float maxThresholdDb = -20.0f;
    static constexpr float hysteresisDb = 6.0f;
    static constexpr float rangeDb = 80.0f;
    static constexpr double holdSeconds = 0.060;
    static constexpr double releaseSeconds = 0.200;
    // From closed to within 1 dB of unity.
    static constexpr double openingSeconds = 0.0005;
    static constexpr double followerReleaseSeconds = 0.020;

    NoiseGate();

    void prepare(double sampleRate);
    // Back to closed, the key's history forgotten.
    void reset();

    void setEnabled(bool enabled) { enabledSetting.store(enabled, std::memory_order_relaxed); }
    bool isEnabled() const { return enabledSetting.load(std::memory_order_relaxed); }
    // Clamped to [minThresholdDb, maxThresholdDb].
    void setThresholdDb(float dB);
    float getThresholdDb() const { return thresholdSetting.load(std::memory_order_relaxed); }

    // Audio thread. Reads `frames` DI samples and writes the gain for each
    // into `gains`. False when every gain of the block is exactly unity (the
    // gate switched off and fully open): the caller may skip applyGains().
    // The key is followed either way, so a gate switched on mid-note opens
    // on what it has heard.
    bool computeGains(const float* key, float* gains, int frames);
    // Audio thread. Multiplies `channels` buffers by `gains`.
    static void applyGains(const float* gains, float* const* buffers, int channels, int frames);

    // The current gain and whether the gate is open, for meters and tests.
    double getGain() const { return gain; }
    bool isOpen() const { return open; }

private:
    void updateSettings();

    std::atomic<bool> enabledSetting{ false };
    std::atomic<float> thresholdSetting{ defaultThresholdDb };

    double sampleRate = 48000.0;
    // Per-sample coefficients, made in prepare().
    double followerDecay = 0.0;
    double dcPole = 0.0;
    double openCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    int holdFrames = 0;
    double closedGain = 0.0;

    // The block's settings.
    bool enabled = false;
    double openLevel = 0.0;
    double closeLevel = 0.0;

    // State.
    double dcInput = 0.0;
    double dcOutput = 0.0;
    double envelope = 0.0;
    bool open = false;
    int holdLeft = 0;
    double gain = 1.0;
};

} // namespace tarvex
