/*
 * Turns a sound file into a cabinet response: readImpulseResponse checks the file step by step so
 * each refusal names its own reason, then de-interleaves and trims it; resampleImpulseResponse
 * moves it to another rate; normaliseImpulseResponse scales it by the inverse of bandGainDb's
 * measure. The read and the resample write the caller's response only once they succeed, so a
 * failure leaves it as it was.
 */
#include "rig/ImpulseResponse.h"

#include "rig/Fftw.h"

#include <fftw3.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

namespace tarvex {

namespace {

// Every refusal's message: the quoted path, a colon, then the reason.
RigOutcome refuse(const std::string& path, const std::string& reason)
{
    return RigOutcome::failure("cannot load the impulse response \"" + path + "\": " + reason);
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why a path that exists cannot be opened for reading, in plain words.
std::string whyUnreadable(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
        return "it cannot be read (permission denied)";
    case EISDIR:
        return "it is a folder, not a file";
    default:
        return std::string("it cannot be read (") + std::strerror(error) + ")";
    }
}

struct SndfileClose
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

RigOutcome readImpulseResponse(const std::string& path, ImpulseResponse& response)
{
    struct stat status;
    // stat and fopen run before sf_open, whose failure alone cannot tell a missing or forbidden
    // file from an unknown format; errno is read straight after each failing call, before anything
    // else can change it.
    if (::stat(path.c_str(), &status) != 0)
        return refuse(path, errno == ENOENT || errno == ENOTDIR ? "there is no such file" : whyUnreadable(errno));
    if (S_ISDIR(status.st_mode))
        return refuse(path, whyUnreadable(EISDIR));
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        return refuse(path, whyUnreadable(errno));

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileClose> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        return refuse(path, "it is not an audio file that can be read (WAV, FLAC, AIFF or Ogg)");
    if (info.frames <= 0 || info.channels <= 0)
        return refuse(path, "it holds no audio");
    if (info.channels > 2)
        return refuse(path, "it has " + std::to_string(info.channels) +
                                " channels; an impulse response has one (mono) or two (stereo)");
    if (info.samplerate <= 0)
        return refuse(path, "its sample rate is not valid");
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    if (seconds > ImpulseResponse::maxSeconds + 1e-9)
    {
        char text[96];
        std::snprintf(text, sizeof text, "it is %.1f s long; the longest an impulse response may be is %.0f s",
                      seconds, ImpulseResponse::maxSeconds);
        return refuse(path, text);
    }

    const size_t frames = static_cast<size_t>(info.frames);
    std::vector<float> interleaved(frames * static_cast<size_t>(info.channels));
    // Integer files come in as -1..1; float files as they are (no clipping, NaNs kept to be found).
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    // A short read that got some frames is kept at that length; only a read of none is refused.
    const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), info.frames);
    if (got <= 0)
        return refuse(path, "its audio cannot be read (the file is damaged or cut short)");

    ImpulseResponse read;
    read.name = baseName(path);
    read.sampleRate = info.samplerate;
    // All channels are sized to the frames read, so they share one length, which bandGainDb's copy
    // of each channel into its FFT buffer relies on.
    read.channels.assign(static_cast<size_t>(info.channels), std::vector<float>(static_cast<size_t>(got)));
    float peak = 0.0f;
    // Sample c of frame i sits at i * channels + c; the first non-finite sample refuses the whole
    // file.
    for (size_t i = 0; i < static_cast<size_t>(got); ++i)
        for (int c = 0; c < info.channels; ++c)
        {
            const float value = interleaved[i * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
            if (!std::isfinite(value))
                return refuse(path, "it holds samples that are not numbers (NaN or infinity)");
            read.channels[static_cast<size_t>(c)][i] = value;
            peak = std::max(peak, std::fabs(value));
        }
    // Below -200 dBFS nothing would be heard through any gain we give it.
    if (peak < 1e-10f)
        return refuse(path, "it is silent");

    // Trailing silence costs convolution time and adds nothing.
    const float floor = peak * 1e-6f;
    // Steps back while every channel's last sample is under the floor, keeping at least one frame;
    // with a peak of 0.5 the floor is 5e-7, and a louder sample in either channel ends the trim.
    size_t length = static_cast<size_t>(got);
    while (length > 1)
    {
        bool quiet = true;
        for (const std::vector<float>& channel : read.channels)
            quiet = quiet && std::fabs(channel[length - 1]) < floor;
        if (!quiet)
            break;
        --length;
    }
    for (std::vector<float>& channel : read.channels)
        channel.resize(length);

    response = std::move(read);
    return RigOutcome::success();
}

RigOutcome resampleImpulseResponse(ImpulseResponse& response, double rate)
{
    if (response.sampleRate == rate)
        return RigOutcome::success();
    const double ratio = rate / response.sampleRate;
    // The converter's first outputs lack the history before the first
    // sample and come out wrong; silence in front, as many frames as make a
    // whole number of output frames, gives it that history, and is cut after.
    const long from = std::lround(response.sampleRate), to = std::lround(rate);
    // lead maps to a whole number of output frames and is doubled to at least 256: from 44100 to
    // 48000 the gcd is 300, so 147 input frames make 160 output frames; 147 doubles to 294, and
    // leadOut is exactly 320.
    long lead = from / std::gcd(from, to);
    while (lead < 256)
        lead *= 2;
    const long leadOut = std::lround(lead * ratio);
    const long inFrames = response.getNumFrames() + lead;
    const long outFrames = static_cast<long>(std::ceil(inFrames * ratio)) + 1;
    // The original length at the new rate, at least one frame: 1000 frames at 44100 become 1088 at
    // 48000.
    const size_t keep = static_cast<size_t>(std::max(1L, std::lround(response.getNumFrames() * ratio)));
    std::vector<std::vector<float>> converted;
    for (std::vector<float>& channel : response.channels)
    {
        std::vector<float> in(static_cast<size_t>(lead), 0.0f);
        in.insert(in.end(), channel.begin(), channel.end());
        std::vector<float> out(static_cast<size_t>(outFrames));
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = inFrames;
        data.data_out = out.data();
        data.output_frames = outFrames;
        data.src_ratio = ratio;
        data.end_of_input = 1;
        // Each channel is converted as a mono stream; a failure returns before the response is
        // touched, as converted is moved in only after every channel.
        const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
        if (error != 0)
            return RigOutcome::failure(std::string("cannot convert the impulse response's sample rate: ") +
                                       src_strerror(error));
        out.resize(static_cast<size_t>(data.output_frames_gen));
        // Drops the lead's output, never more than was generated, then pads with zeros or cuts to
        // keep, so the channels end equal in length.
        out.erase(out.begin(), out.begin() + std::min<long>(leadOut, data.output_frames_gen));
        out.resize(keep, 0.0f);
        // The same response at more samples per second has proportionally smaller samples.
        const float gain = static_cast<float>(1.0 / ratio);
        for (float& value : out)
            value *= gain;
        converted.push_back(std::move(out));
    }
    response.channels = std::move(converted);
    response.sampleRate = rate;
    return RigOutcome::success();
}

double bandGainDb(const ImpulseResponse& response)
{
    // The plan below needs FFTW's planner made thread-safe before any plan is made from more than
    // one thread.
    makeFftwPlannerThreadSafe();
    const size_t frames = static_cast<size_t>(response.getNumFrames());
    if (frames == 0 || response.sampleRate <= 0.0)
        return -INFINITY;
    // A grid fine enough for 1/12 octave at 200 Hz.
    size_t n = 1024;
    // A power of two no shorter than the response and at least an eighth of the rate: at 48000 Hz
    // n reaches 8192, about 5.9 Hz per bin, and a 1 s response needs 65536.
    while (n < frames || static_cast<double>(n) < response.sampleRate / 8.0)
        n *= 2;
    const size_t bins = n / 2 + 1;
    struct FftwFree
    {
        void operator()(void* p) const { fftwf_free(p); }
    };
    std::unique_ptr<float[], FftwFree> samples(static_cast<float*>(fftwf_malloc(sizeof(float) * n)));
    std::unique_ptr<fftwf_complex[], FftwFree> spectrum(
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * bins)));
    // FFTW_ESTIMATE leaves the arrays untouched while planning, so they are filled afterwards; one
    // plan serves every channel.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), samples.get(), spectrum.get(), FFTW_ESTIMATE);

    // Equal weight per octave: each bin's power weighted by 1/f, i.e. the mean over log frequency.
    const double low = 200.0, high = std::min(5000.0, response.sampleRate * 0.45);
    double power = 0.0, weight = 0.0;
    // The sums run across channels, so a stereo response is measured by its channels' mean band
    // power.
    for (const std::vector<float>& channel : response.channels)
    {
        std::copy(channel.begin(), channel.end(), samples.get());
        std::fill(samples.get() + frames, samples.get() + n, 0.0f);
        fftwf_execute(plan);
        // Bin 0 is skipped, as 0 Hz has no 1/f weight; the band's top is 5 kHz or 0.45 of the
        // rate, whichever is lower, keeping it below Nyquist.
        for (size_t k = 1; k < bins; ++k)
        {
            const double hz = k * response.sampleRate / static_cast<double>(n);
            if (hz < low || hz > high)
                continue;
            const double re = spectrum[k][0], im = spectrum[k][1];
            power += (re * re + im * im) / hz;
            weight += 1.0 / hz;
        }
    }
    fftwf_destroy_plan(plan);
    return weight > 0.0 && power > 0.0 ? 10.0 * std::log10(power / weight) : -INFINITY;
}

double normaliseImpulseResponse(ImpulseResponse& response)
{
    const double gainDb = bandGainDb(response);
    // With no finite band gain (no frames, no rate, or nothing in the band) the samples stay as
    // they are.
    if (!std::isfinite(gainDb))
        return 1.0;
    // A band gain of +6 dB gives a factor of about 0.501.
    const double factor = std::pow(10.0, -gainDb / 20.0);
    for (std::vector<float>& channel : response.channels)
        for (float& value : channel)
            value = static_cast<float>(value * factor);
    return factor;
}

} // namespace tarvex
