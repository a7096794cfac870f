/*
 * Tests reading, resampling and normalising impulse response files for the cabinet. Each bad file
 * is built in a ScratchFolder by a function in the BadFile table and read with
 * readImpulseResponse. It is then loaded into a CabinetConvolver that already holds the fallback
 * cabinet, and the refusal message must name both the path and the reason. The other tests write
 * sound files with writeSound and read them back, convert rendered built-in cabinets between
 * rates, and normalise responses of very different levels. Each is judged by magnitudes at chosen
 * frequencies.
 */
#include "rig/BuiltInCabinets.h"
#include "rig/CabinetChoice.h"
#include "rig/CabinetConvolver.h"
#include "rig/ImpulseResponse.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <vector>

using namespace tarvex;
using tarvex::test::ScratchFolder;
using tarvex::test::writeSound;

namespace {

// A single DFT term at exactly hz, summed sample by sample, giving a linear gain and not dB.
double magnitude(const std::vector<float>& h, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
        sum += static_cast<double>(h[i]) * std::polar(1.0, -2.0 * M_PI * hz * static_cast<double>(i) / rate);
    return std::abs(sum);
}

double magnitudeDb(const std::vector<float>& h, double hz, double rate)
{
    return 20.0 * std::log10(magnitude(h, hz, rate));
}

std::vector<float> shortResponse(size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(std::exp(-0.01 * i) * std::cos(0.3 * i));
    return samples;
}

struct BadFile
{
    // Used as the instantiated test's name suffix.
    const char* what;
    // A substring the refusal message must contain.
    const char* reason;
    // Writes the file into the folder and returns its path.
    std::string (*make)(const ScratchFolder& folder);
};

class RefusedImpulseResponse : public ::testing::TestWithParam<BadFile>
{
};

} // namespace

// Every file no cabinet can be made of is refused with one sentence that
// names it and says why, and a cabinet that had a response keeps it.
TEST_P(RefusedImpulseResponse, NamesTheFileAndTheReasonAndKeepsTheCabinet)
{
    ScratchFolder folder;
    // The case's own function creates the file, so it exists only for the folder's lifetime.
    const std::string path = GetParam().make(folder);

    ImpulseResponse response;
    const RigOutcome read = readImpulseResponse(path, response);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.message.find(path), std::string::npos) << read.message;
    EXPECT_NE(read.message.find(GetParam().reason), std::string::npos) << read.message;

    CabinetConvolver cabinet;
    // The fallback load must succeed first, so the later refusal can be seen to leave it in place.
    // The expected name is that of the first built-in cabinet.
    ASSERT_TRUE(loadCabinet(cabinet, CabinetChoice::fallback()).ok);
    EXPECT_FALSE(loadCabinet(cabinet, CabinetChoice::file(path)).ok);
    EXPECT_EQ(cabinet.getResponseName(), builtInCabinets().front().name);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImpulseResponse,
    ::testing::Values(
        BadFile{ "missing", "no such file", [](const ScratchFolder& f) { return f / "gone.wav"; } },
        BadFile{ "folder", "folder", [](const ScratchFolder& f) { return f.getPath(); } },
        BadFile{ "notAudio", "not an audio file",
                 [](const ScratchFolder& f) {
                     // Text under a .wav name, so the refusal has to come from the contents and
                     // not the extension.
                     std::ofstream(f / "notes.wav") << "these are not samples\n";
                     return f / "notes.wav";
                 } },
        BadFile{ "empty", "no audio",
                 [](const ScratchFolder& f) {
                     writeSound(f / "empty.wav", 48000, 1, std::vector<float>());
                     return f / "empty.wav";
                 } },
        BadFile{ "silent", "silent",
                 [](const ScratchFolder& f) {
                     // 4800 zero frames: the file has audio, so the expected reason is silence and
                     // not "no audio".
                     writeSound(f / "silent.flac", 48000, 1, std::vector<float>(4800, 0.0f),
                                SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
                     return f / "silent.flac";
                 } },
        BadFile{ "tooLong", "10 s",
                 [](const ScratchFolder& f) {
                     // 88000 frames, 11 s at 8000 Hz. The single 1.0 keeps the file from being
                     // silent, and the case expects a refusal for length even though only its
                     // first sample is non-zero.
                     std::vector<float> samples(8000 * 11, 0.0f);
                     samples[0] = 1.0f;
                     writeSound(f / "long.wav", 8000, 1, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
                     return f / "long.wav";
                 } },
        BadFile{ "notANumber", "not numbers",
                 [](const ScratchFolder& f) {
                     std::vector<float> samples = shortResponse(1000);
                     samples[500] = std::numeric_limits<float>::quiet_NaN();
                     writeSound(f / "nan.wav", 48000, 1, samples);
                     return f / "nan.wav";
                 } },
        BadFile{ "infinite", "not numbers",
                 [](const ScratchFolder& f) {
                     std::vector<float> samples = shortResponse(1000);
                     // Written as float AIFF because integer PCM cannot store an infinity.
                     samples[10] = std::numeric_limits<float>::infinity();
                     writeSound(f / "inf.aiff", 48000, 1, samples, SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
                     return f / "inf.aiff";
                 } },
        BadFile{ "threeChannels", "3 channels",
                 [](const ScratchFolder& f) {
                     // 3000 interleaved values across three channels, which is 1000 frames.
                     writeSound(f / "three.wav", 48000, 3, std::vector<float>(3000, 0.1f));
                     return f / "three.wav";
                 } }),
    [](const auto& info) { return std::string(info.param.what); });

// WAV, FLAC and AIFF files read back as written, stereo kept, trailing
// silence trimmed, named after the file.
TEST(ImpulseResponseFile, ReadsEveryFormatAndTrimsTrailingSilence)
{
    ScratchFolder folder;
    std::vector<float> stereo;
    const std::vector<float> left = shortResponse(2000);
    // Interleaved left and right pairs: the right channel is -0.5 times the left, and the last
    // 1000 frames are zero.
    for (size_t i = 0; i < 3000; ++i)
    {
        stereo.push_back(i < left.size() ? left[i] : 0.0f);
        stereo.push_back(i < left.size() ? -0.5f * left[i] : 0.0f);
    }
    for (const auto& [name, format] : { std::pair<const char*, int>{ "cab.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT },
                                        { "cab.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
                                        { "cab.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 } })
    {
        ASSERT_TRUE(writeSound(folder / name, 44100, 2, stereo, format));
        ImpulseResponse response;
        const RigOutcome read = readImpulseResponse(folder / name, response);
        ASSERT_TRUE(read.ok) << read.message;
        // The name is the file name alone, without the folder path.
        EXPECT_EQ(response.name, name);
        EXPECT_EQ(response.sampleRate, 44100.0);
        ASSERT_EQ(response.getNumChannels(), 2);
        // The response falls by 120 dB after about 1380 frames.
        EXPECT_LE(response.getNumFrames(), 1400) << name;
        EXPECT_GT(response.getNumFrames(), 1300) << name;
        // The right channel must keep its own values, neither swapped nor mixed, and 1e-4 covers
        // 24-bit quantisation.
        EXPECT_NEAR(response.channels[1][3], -0.5f * left[3], 1e-4f) << name;
    }
}

// A response converted to another rate keeps its frequency response over
// the band both rates carry, within -40 dB of the response's level: what
// differs is the converter's ringing before the response's first sample,
// which a cabinet without latency cannot keep.
TEST(ImpulseResponseFile, ResamplingKeepsTheFrequencyResponse)
{
    const CabinetModel& model = builtInCabinets().front();
    for (const auto& [from, to] : { std::pair<double, double>{ 44100.0, 48000.0 }, { 48000.0, 96000.0 },
                                    { 96000.0, 44100.0 } })
    {
        const ImpulseResponse original = renderCabinet(model, from);
        ImpulseResponse converted = original;
        ASSERT_TRUE(resampleImpulseResponse(converted, to).ok);
        EXPECT_EQ(converted.sampleRate, to);
        // The length scales with the rate ratio within two frames. Example: 44100 to 48000
        // multiplies the frame count by about 1.088.
        EXPECT_NEAR(converted.getNumFrames(), original.getNumFrames() * to / from, 2.0);
        // Every frequency up to 10 kHz lies below the lowest rate's 22050 Hz Nyquist limit, and
        // the 0.01 tolerance is on linear magnitude.
        for (double hz : { 60.0, 100.0, 300.0, 1000.0, 2000.0, 3600.0, 6000.0, 10000.0 })
            EXPECT_NEAR(magnitude(converted.channels[0], hz, to), magnitude(original.channels[0], hz, from), 0.01)
                << from << " -> " << to << " at " << hz << " Hz";
    }
}

// Responses of very different source levels and voicings come out within a
// few dB of each other on a guitar's band once normalised.
TEST(ImpulseResponseFile, NormalisingEvensOutTheLevel)
{
    std::vector<ImpulseResponse> responses;
    for (const CabinetModel& model : builtInCabinets())
        responses.push_back(renderCabinet(model, 48000.0));
    ImpulseResponse quiet = responses.front();
    // A copy 60 dB down.
    for (float& value : quiet.channels[0])
        value *= 0.001f;
    responses.push_back(quiet);
    ImpulseResponse spike;
    spike.sampleRate = 48000.0;
    spike.channels = { std::vector<float>(100, 0.0f) };
    // A 100-frame spike of 8: a flat response about 18 dB above unity, with no name.
    spike.channels[0][0] = 8.0f;
    responses.push_back(spike);

    for (ImpulseResponse& response : responses)
    {
        normaliseImpulseResponse(response);
        // Whatever its starting level, each response must read 0 dB on bandGainDb within 0.01
        // after normalising.
        EXPECT_NEAR(bandGainDb(response), 0.0, 0.01);
        // A level a guitar's 1 kHz would meet: within a few dB.
        EXPECT_NEAR(magnitudeDb(response.channels[0], 1000.0, 48000.0), 0.0, 4.0) << response.name;
    }
}
