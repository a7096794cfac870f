#pragma once

#include <cstdint>

namespace tarvex {

// The host's transport and position. Values the host does not supply are 0,
// except the time signature (4/4) and the SMPTE frame-rate code (99, unknown).
struct TimeInfo
{
    int64_t samplePosition = 0; // rounded to nearest
    double seconds = 0.0;       // the host's sample position divided by its sample rate
    double smpteSeconds = 0.0;
    double ppqPosition = 0.0;
    double barStartPosition = 0.0;
    int32_t smpteFrameRate = 99;
    bool playing = false;
    bool recording = false;
    double cycleStart = 0.0;
    double cycleEnd = 0.0;
    bool cycleActive = false;
    double tempo = 0.0; // beats per minute
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
};

// Tempo and time signature only, with the defaults of TimeInfo.
struct TempoInfo
{
    double tempo = 0.0;
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
};

// Source of the host's musical time.
class TimeInfoProvider
{
public:
    virtual ~TimeInfoProvider() = default;

    // False when the host gives no information; `out` is then left as it was.
    virtual bool getTimeInfo(TimeInfo& out) = 0;
    virtual bool getTempoInfo(TempoInfo& out) = 0;
};

// The way back from an application core to its host. The host adapter
// implements it and outlives the core's use of it; the core never deletes it.
//
// Threads: each call runs on the thread that made the change in the core
// (the editor's thread for gestures, the host's threads for programs and
// state); apart from the time queries, none comes from the audio thread.
class AudioApplicationHostHandler : public TimeInfoProvider
{
public:
    ~AudioApplicationHostHandler() override = default;

    // The user starts a gesture on a parameter (core index).
    virtual void beginEdit(int parameterIndex) = 0;
    // A new normalised value for the host to record.
    virtual void automate(int parameterIndex, float value) = 0;
    virtual void endEdit(int parameterIndex) = 0;
    virtual void latencyChanged(int samples) = 0;
    virtual void tailSizeChanged(int samples) = 0;
    // The stored state changed in a way the host cannot see through parameters.
    virtual void stateChanged() = 0;
    // The bank now holds `count` programs (a bank was loaded, a program added
    // or removed); hosts read the count again. Called on the state side,
    // with no lock of the core held.
    virtual void numProgramsChanged(int /*count*/) {}
};

} // namespace tarvex
