/*
 * Tests SoundFileLooper, which loads a sound file and, once prepared for a server rate, plays it
 * as an endless mono loop. Each test writes a float WAV into a scratch folder, loads it, calls
 * prepare() with a rate and reads blocks with read(); load() and prepare() return a Result whose
 * isOK() the tests check. The cases cover the mono mix, rate conversion across the loop's seam,
 * wrapping, restarting at a new rate, silence before prepare, and refused files.
 */
#include "standalone/SoundFileLooper.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFile.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace tarvex {
namespace {

constexpr double pi = 3.14159265358979323846;

// SetUp fails the test when the scratch folder has no path; every file the tests write goes into
// that folder.
class SoundFileLooperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.getPath().empty());
        dir = scratch.getPath();
    }

    // Interleaved frames as a float WAV.
    std::string write(const std::string& name, int rate, int channels, const std::vector<float>& samples) const
    {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(test::writeSound(path, rate, channels, samples)) << sf_strerror(nullptr);
        return path;
    }

    // Sample i is 0.5·sin(2π·f·i/rate): at 300 Hz and 48000 Hz, i = 40 is a quarter period, so its
    // value is 0.5.
    static std::vector<float> sine(double frequency, int rate, int frames)
    {
        std::vector<float> samples(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * pi * frequency * i / rate));
        return samples;
    }

    test::ScratchFolder scratch;
    std::string dir;
};

TEST_F(SoundFileLooperTest, AtTheFileRateTheLoopIsTheFileMixedToMono)
{
    // Three stereo frames; each mixed frame is the mean of its pair (0, 0.5 and 0.5), and reading
    // six frames plays the three-frame loop twice.
    const std::vector<float> stereo = { 0.5f, -0.5f, 1.0f, 0.0f, 0.25f, 0.75f };
    SoundFileLooper looper;
    ASSERT_TRUE(looper.load(write("stereo.wav", 48000, 2, stereo)).isOK());
    ASSERT_TRUE(looper.prepare(48000).isOK());
    std::vector<float> out(6);
    looper.read(out.data(), 6);
    EXPECT_EQ(out, (std::vector<float>{ 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f }));
}

struct Conversion
{
    int from;
    int to;
};

// Lets gtest print a parameter as, for example, 44100 Hz to 48000 Hz in failure messages.
void PrintTo(const Conversion& c, std::ostream* out)
{
    *out << c.from << " Hz to " << c.to << " Hz";
}

class SoundFileLooperConversion : public SoundFileLooperTest, public ::testing::WithParamInterface<Conversion>
{
};

// One second of 300 Hz is a whole number of periods at every rate, so the
// converted loop must be that sine at the new rate all the way round,
// across the seam too.
TEST_P(SoundFileLooperConversion, GivesTheSameSineAtTheServerRateWithoutASeam)
{
    const Conversion c = GetParam();
    SoundFileLooper looper;
    ASSERT_TRUE(looper.load(write("sine.wav", c.from, 1, sine(300.0, c.from, c.from))).isOK());
    ASSERT_TRUE(looper.prepare(c.to).isOK());
    // One second of file at any rate becomes exactly one second at the new rate: 48000 frames for
    // the 44100 to 48000 case.
    ASSERT_EQ(looper.getLoopLength(), static_cast<size_t>(c.to));

    // Two loops' worth, so the comparison crosses the seam where the loop starts again.
    std::vector<float> out(static_cast<size_t>(c.to) * 2);
    looper.read(out.data(), static_cast<int>(out.size()));
    const std::vector<float> expected = sine(300.0, c.to, c.to * 2);
    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - expected[i]));
    EXPECT_LT(worst, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Rates, SoundFileLooperConversion,
                         ::testing::Values(Conversion{ 44100, 48000 }, Conversion{ 48000, 44100 },
                                           Conversion{ 22050, 96000 }, Conversion{ 96000, 48000 }),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                             // Test names such as 44100To48000, made of letters and digits only,
                             // as gtest requires of parameter names.
                             return std::to_string(info.param.from) + "To" + std::to_string(info.param.to);
                         });

TEST_F(SoundFileLooperTest, BlocksOfAnySizeWrapAroundTheLoop)
{
    std::vector<float> ramp(1000);
    // Each frame's value is distinct, so a frame played out of place shows at once.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 1000.0f;
    SoundFileLooper looper;
    ASSERT_TRUE(looper.load(write("ramp.wav", 48000, 1, ramp)).isOK());
    ASSERT_TRUE(looper.prepare(48000).isOK());
    size_t played = 0;
    // Blocks shorter than, equal to and longer than the 1000-frame loop. Because played runs on
    // across blocks, each block must start where the last one ended; after 3072 frames, the
    // 4096-frame block wraps four times.
    for (int block : { 1, 7, 999, 1000, 1001, 64, 4096 })
    {
        std::vector<float> out(static_cast<size_t>(block));
        looper.read(out.data(), block);
        for (int i = 0; i < block; ++i, ++played)
            ASSERT_EQ(out[static_cast<size_t>(i)], ramp[played % ramp.size()]) << "frame " << played;
    }
}

TEST_F(SoundFileLooperTest, ANewRateStartsTheLoopAgain)
{
    std::vector<float> ramp(480);
    // Values start at 1, so the first frame cannot be mistaken for silence.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    SoundFileLooper looper;
    ASSERT_TRUE(looper.load(write("ramp.wav", 48000, 1, ramp)).isOK());
    ASSERT_TRUE(looper.prepare(96000).isOK());
    std::vector<float> out(100);
    looper.read(out.data(), 100);
    // After 100 frames at 96000 Hz, preparing again at 48000 Hz must start from the file's first
    // frame, whose value is 1.
    ASSERT_TRUE(looper.prepare(48000).isOK());
    looper.read(out.data(), 1);
    EXPECT_EQ(out[0], 1.0f);
}

TEST_F(SoundFileLooperTest, PlaysSilenceUntilPrepared)
{
    SoundFileLooper looper;
    ASSERT_TRUE(looper.load(write("one.wav", 48000, 1, { 0.5f, 0.5f })).isOK());
    // Filled with ones, so the zeros prove that read() wrote silence rather than leaving the
    // buffer as it was.
    std::vector<float> out(4, 1.0f);
    looper.read(out.data(), 4);
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
}

TEST_F(SoundFileLooperTest, RefusesMissingAndEmptyFilesWithTheirName)
{
    SoundFileLooper looper;
    // Both refusals are checked by their messages: one must name the missing file, the other must
    // say there is no audio for a file of zero frames.
    const Result missing = looper.load(dir + "/missing.wav");
    EXPECT_FALSE(missing.isOK());
    EXPECT_NE(std::string(missing.getMessage().toRawUTF8()).find("missing.wav"), std::string::npos);

    const Result empty = looper.load(write("empty.wav", 48000, 1, {}));
    EXPECT_FALSE(empty.isOK());
    EXPECT_NE(std::string(empty.getMessage().toRawUTF8()).find("no audio"), std::string::npos);
}

} // namespace
} // namespace tarvex
