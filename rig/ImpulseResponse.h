#pragma once

#include <string>
#include <vector>

namespace tarvex {

// A cabinet's impulse response: one channel (both outputs through it) or two
// (left and right), at a known rate.
struct ImpulseResponse
{
    static constexpr double maxSeconds = 10.0;

    // What the rig strip shows: the file's name, or the built-in's.
    std::string name;
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    int getNumChannels() const { return static_cast<int>(channels.size()); }
    int getNumFrames() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
    double getSeconds() const { return sampleRate > 0.0 ? getNumFrames() / sampleRate : 0.0; }
};

// The outcome of an operation that may fail for a reason the user reads.
struct RigOutcome
{
    bool ok = true;
    std::string message;

    static RigOutcome success() { return {}; }
    static RigOutcome failure(std::string text) { return { false, std::move(text) }; }
};

// Reads an impulse response from a sound file (WAV, FLAC, AIFF, Ogg, any
// rate, integer or float samples) and refuses what no cabinet can be made
// of: a file that is missing, unreadable or not audio, one with no frames,
// more than two channels, samples that are not finite, nothing but silence,
// or more than maxSeconds. The failure's message names the file and the
// reason in one sentence. Trailing silence (below -120 dB of the peak) is
// trimmed. Not real-time: file I/O and allocation.
RigOutcome readImpulseResponse(const std::string& path, ImpulseResponse& response);

// Converts to `rate` with libsamplerate's best sinc converter, keeping the
// response's gain (not its sum of samples) across the change. Not real-time.
RigOutcome resampleImpulseResponse(ImpulseResponse& response, double rate);

// Scales every channel by one factor so that the response's mean power gain
// over the guitar's band (200 Hz to 5 kHz, equal weight per octave) is 0 dB:
// responses of any source level then sound about equally loud. Returns the
// factor applied. Not real-time.
double normaliseImpulseResponse(ImpulseResponse& response);

// The mean power gain over the guitar's band that normalise sets to 0 dB, in dB.
double bandGainDb(const ImpulseResponse& response);

} // namespace tarvex
