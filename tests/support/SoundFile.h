#pragma once

// Sound files for the tests that run programs on them: written from
// interleaved frames and read back, with libsndfile.

#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tarvex::test {

// A file's description and its frames, interleaved.
struct Audio
{
    SF_INFO info {};
    std::vector<double> samples;

    double at(long frame, int channel) const { return samples[static_cast<std::size_t>(frame * info.channels + channel)]; }
};

inline sf_count_t writeFrames(SNDFILE* file, const std::vector<float>& samples, sf_count_t frames)
{
    return sf_writef_float(file, samples.data(), frames);
}

inline sf_count_t writeFrames(SNDFILE* file, const std::vector<double>& samples, sf_count_t frames)
{
    return sf_writef_double(file, samples.data(), frames);
}

// Interleaved frames into a new file of `format` (32-bit float WAV unless
// told otherwise). False when the file cannot be made or not every frame
// went in; sf_strerror(nullptr) then says why.
template <typename Sample>
bool writeSound(const std::string& path, int rate, int channels, const std::vector<Sample>& samples,
                int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = writeFrames(file, samples, frames) == frames;
    sf_close(file);
    return written;
}

// Everything the file holds; no frames when it does not open.
inline Audio readSound(const std::string& path)
{
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr)
        return audio;
    audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
    sf_readf_double(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

} // namespace tarvex::test
