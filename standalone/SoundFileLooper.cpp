/*
 * Turns a sound file into a loop that the audio thread can play. load() reads the file and mixes
 * it down into source, and prepare() builds loop from source at the server's rate. read() copies
 * from loop round and round, carrying position between calls. Both load() and prepare() reset
 * position, and read() gives silence until a prepare() succeeds, because a failed one clears the
 * loop.
 */
#include "standalone/SoundFileLooper.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvex {

namespace {

Result failure(const std::string& message)
{
    return Result::fail(String(message.c_str()));
}

// Enough of the loop on each side for the converter's filter to see only
// the loop, at any ratio between the usual rates.
constexpr size_t minimumWrapFrames = 8192;

} // namespace

Result SoundFileLooper::load(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return failure("cannot play " + path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1)
    {
        sf_close(file);
        return failure("cannot play " + path + ": no audio in it");
    }
    // Checked after each 4096-frame chunk, so a long file is refused within one chunk of the
    // limit: 600 s at 48000 Hz is 28,800,000 frames.
    const size_t maximumFrames = static_cast<size_t>(maximumSeconds * info.samplerate);
    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<float> mono;
    std::vector<float> chunk(4096 * channels);
    for (;;)
    {
        const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
        {
            float sum = 0.0f;
            for (size_t c = 0; c < channels; ++c)
                sum += chunk[static_cast<size_t>(i) * channels + c];
            // The mix-down is the plain mean of the channels: a stereo frame of 0.5 and -0.5
            // becomes 0.
            mono.push_back(sum / static_cast<float>(channels));
        }
        if (mono.size() > maximumFrames)
        {
            sf_close(file);
            return failure("cannot play " + path + ": longer than "
                           + std::to_string(static_cast<int>(maximumSeconds / 60.0)) + " minutes");
        }
    }
    const int error = sf_error(file);
    sf_close(file);
    if (error != SF_ERR_NO_ERROR)
        return failure("cannot play " + path + ": " + sf_error_number(error));
    if (mono.empty())
        return failure("cannot play " + path + ": no audio in it");
    // Only a complete read replaces source; the old loop belongs to the previous file and is
    // dropped until the next prepare().
    source.swap(mono);
    fileRate = info.samplerate;
    loop.clear();
    position = 0;
    return Result::ok();
}

Result SoundFileLooper::prepare(int rate)
{
    position = 0;
    if (source.empty() || rate <= 0)
    {
        loop.clear();
        return Result::fail("nothing to play");
    }
    if (rate == fileRate)
    {
        loop = source;
        return Result::ok();
    }

    // Converts [wrap | loop | wrap], the wraps cut from the loop itself, and
    // keeps the middle: every sample of the turn is then filtered from the
    // samples that surround it when the loop plays. The wrap is a whole
    // number of both rates' common periods, so the middle starts exactly on
    // an output sample.
    const double ratio = static_cast<double>(rate) / fileRate;
    const size_t length = source.size();
    // At 48000 Hz from a 44100 Hz file: common is 300, inStep 147 and outStep 160, steps is 8192 /
    // 147 rounded up to 56, and wrap is 8232 input frames, which become exactly 56 × 160 = 8960
    // output frames.
    const size_t common = static_cast<size_t>(std::gcd(rate, fileRate));
    const size_t inStep = static_cast<size_t>(fileRate) / common;
    const size_t outStep = static_cast<size_t>(rate) / common;
    const size_t steps = (minimumWrapFrames + inStep - 1) / inStep;
    const size_t wrap = steps * inStep;
    std::vector<float> padded(length + 2 * wrap);
    for (size_t i = 0; i < padded.size(); ++i)
        padded[i] = source[(i + length - wrap % length) % length];

    const size_t outLength = static_cast<size_t>(std::lround(static_cast<double>(length) * ratio));
    const size_t outOffset = steps * outStep;
    std::vector<float> converted(static_cast<size_t>(std::ceil(static_cast<double>(padded.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = padded.data();
    data.input_frames = static_cast<long>(padded.size());
    data.data_out = converted.data();
    data.output_frames = static_cast<long>(converted.size());
    data.src_ratio = ratio;
    const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1);
    if (error != 0)
    {
        loop.clear();
        return failure(std::string("cannot convert the played file to the server's rate: ") + src_strerror(error));
    }
    const size_t produced = static_cast<size_t>(data.output_frames_gen);
    // outLength is one turn at the new rate: 44100 frames at 48000 Hz give 48000, taken from
    // outOffset onward.
    if (outLength == 0 || outOffset + outLength > produced)
    {
        loop.clear();
        return Result::fail("cannot convert the played file to the server's rate");
    }
    loop.assign(converted.begin() + static_cast<std::ptrdiff_t>(outOffset),
                converted.begin() + static_cast<std::ptrdiff_t>(outOffset + outLength));
    return Result::ok();
}

void SoundFileLooper::read(float* out, int frames)
{
    const size_t length = loop.size();
    size_t done = 0;
    const size_t wanted = frames > 0 ? static_cast<size_t>(frames) : 0;
    if (length == 0)
    {
        std::fill(out, out + wanted, 0.0f);
        return;
    }
    while (done < wanted)
    {
        // Copies up to the loop's end, then wraps position to 0: with a 100-frame loop at position
        // 90, a read of 25 frames copies 10, then 15, and leaves position at 15.
        const size_t n = std::min(wanted - done, length - position);
        std::copy(loop.begin() + static_cast<std::ptrdiff_t>(position),
                  loop.begin() + static_cast<std::ptrdiff_t>(position + n), out + done);
        done += n;
        position = (position + n) % length;
    }
}

} // namespace tarvex
