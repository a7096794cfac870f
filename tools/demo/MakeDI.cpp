// tarvex-make-di: writes a demo guitar DI track, a short rock riff of plucked-string
// synthesis (Karplus-Strong), for trying the preamp without a guitar. Deterministic:
// the same arguments give the same file.

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPeak = 0.3; // a hot single-coil DI peaks around here
constexpr double kTempo = 140.0;

// Small deterministic generator: the file must not depend on the C library's rand().
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}
    double next() // uniform in [-1, 1)
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state;
};

double midiToHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

struct NoteEvent {
    double beat; // start, in beats
    double length; // in beats
    std::vector<int> notes; // MIDI numbers
    bool palmMuted;
};

// Two bars of E-minor rock: palm-muted chugs on the low E, power chords, a short lick.
std::vector<NoteEvent> riff()
{
    const std::vector<int> e5{40, 47, 52}, g5{43, 50, 55}, a5{45, 52, 57}, d5{38, 45, 50}, mute{40};
    std::vector<NoteEvent> events;
    auto add = [&](double beat, double length, std::vector<int> notes, bool muted) {
        events.push_back({beat, length, std::move(notes), muted});
    };
    for (int bar = 0; bar < 4; ++bar) {
        double b = bar * 4.0;
        add(b + 0.0, 0.5, mute, true);
        add(b + 0.5, 0.5, mute, true);
        add(b + 1.0, 0.75, e5, false);
        add(b + 1.75, 0.25, mute, true);
        add(b + 2.0, 0.5, mute, true);
        if (bar % 2 == 0) {
            add(b + 2.5, 0.5, g5, false);
            add(b + 3.0, 1.0, a5, false);
        } else if (bar == 1) {
            add(b + 2.5, 0.5, d5, false);
            add(b + 3.0, 1.0, g5, false);
        } else {
            // Single-note lick to close the phrase.
            add(b + 2.5, 0.25, {52}, false);
            add(b + 2.75, 0.25, {55}, false);
            add(b + 3.0, 0.25, {57}, false);
            add(b + 3.25, 0.25, {55}, false);
            add(b + 3.5, 0.5, {52}, false);
        }
    }
    add(16.0, 2.0, e5, false); // let the last chord ring
    return events;
}

double period(double rate, double frequency)
{
    return rate / frequency;
}

// One plucked string: a delay line of one period with an averaging loop filter, excited
// by noise through a pick-position comb.
void pluck(std::vector<double>& out, std::size_t start, std::size_t length, double frequency, double rate,
           bool palmMuted, Noise& noise)
{
    double brightness = palmMuted ? 0.35 : 0.5;
    // The two-tap loop filter delays by 1 - brightness samples; a first-order all-pass
    // makes up the fractional rest of the period.
    double loopDelay = period(rate, frequency) - (1.0 - brightness);
    auto size = static_cast<std::size_t>(std::max(2.0, std::floor(loopDelay)));
    double fraction = loopDelay - static_cast<double>(size);
    if (fraction < 0.1 && size > 2) { // keep the all-pass coefficient well inside (-1, 1)
        --size;
        fraction += 1.0;
    }
    double allpass = (1.0 - fraction) / (1.0 + fraction);
    std::vector<double> line(size);
    auto pickOffset = static_cast<std::size_t>(std::max(1.0, std::round(size * (0.12 + 0.04 * noise.next()))));
    for (std::size_t i = 0; i < size; ++i)
        line[i] = noise.next();
    for (std::size_t i = size; i-- > pickOffset;)
        line[i] -= line[i - pickOffset];
    // Decay per period: ringing strings lose about 60 dB in a few seconds, muted ones fast.
    double ringSeconds = palmMuted ? 0.18 : 2.5 + 0.6 * noise.next();
    double loopGain = std::pow(10.0, -3.0 / (ringSeconds * frequency));
    double velocity = (palmMuted ? 0.55 : 0.8) * (1.0 + 0.1 * noise.next());
    std::size_t damp = length;
    std::size_t end = std::min(out.size(), start + length + static_cast<std::size_t>(0.08 * rate));
    std::size_t position = 0;
    double previous = 0.0, allpassIn = 0.0, allpassOut = 0.0;
    for (std::size_t n = start; n < end; ++n) {
        double current = line[position];
        double averaged = brightness * current + (1.0 - brightness) * previous;
        previous = current;
        double tuned = allpass * (averaged - allpassOut) + allpassIn;
        allpassIn = averaged;
        allpassOut = tuned;
        double gain = loopGain;
        if (n - start >= damp)
            gain *= 0.97; // the fretting hand lifts: the note dies within tens of ms
        line[position] = tuned * gain;
        position = (position + 1) % size;
        out[n] += velocity * current;
    }
}

// Pickup and cable: a gentle low-pass around 5 kHz, a 70 Hz high-pass.
void bodyFilter(std::vector<double>& samples, double rate)
{
    double lowPass = 1.0 - std::exp(-2.0 * kPi * 5000.0 / rate);
    double highPass = std::exp(-2.0 * kPi * 70.0 / rate);
    double low = 0.0, previousIn = 0.0, previousOut = 0.0;
    for (double& sample : samples) {
        low += lowPass * (sample - low);
        double high = highPass * (previousOut + low - previousIn);
        previousIn = low;
        previousOut = high;
        sample = high;
    }
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "tarvex-make-di: %s\n", message.c_str());
    return 1;
}

bool parseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path;
    double seconds = 0.0, rate = 48000.0;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if ((argument == "--seconds" || argument == "--rate") && i + 1 < argc) {
            const char* text = argv[++i];
            bool ok = argument == "--seconds" ? parseNumber(text, 0.5, 600.0, seconds)
                                              : parseNumber(text, 22050.0, 192000.0, rate);
            if (!ok)
                return fail(argument + (argument == "--seconds" ? " takes 0.5 to 600" : " takes 22050 to 192000")
                            + ", not \"" + text + "\"");
        } else if (argument.size() > 1 && argument[0] == '-') {
            std::fputs("usage: tarvex-make-di OUT.wav [--seconds N] [--rate R]\n"
                       "Writes a demo guitar DI riff, mono 24-bit WAV (48000 Hz unless --rate).\n",
                       argument == "--help" ? stdout : stderr);
            return argument == "--help" ? 0 : 2;
        } else if (path.empty()) {
            path = argument;
        } else {
            return fail("one output file only");
        }
    }
    if (path.empty())
        return fail("expected the output file (--help shows the usage)");
    rate = std::round(rate);

    const double beatSeconds = 60.0 / kTempo;
    std::vector<NoteEvent> events = riff();
    double riffSeconds = (events.back().beat + events.back().length) * beatSeconds + 0.5;
    if (seconds <= 0.0)
        seconds = riffSeconds;
    auto total = static_cast<std::size_t>(seconds * rate);
    std::vector<double> samples(total, 0.0);
    Noise noise(0x7a57e1u);
    // The riff repeats to fill longer tracks; the last chord rings into the next round.
    double loopSeconds = 16.0 * beatSeconds;
    for (double offset = 0.0; offset < seconds; offset += loopSeconds) {
        for (const NoteEvent& event : events) {
            if (event.beat >= 16.0 && offset + loopSeconds < seconds)
                continue;
            double startSeconds = offset + event.beat * beatSeconds;
            if (startSeconds >= seconds)
                break;
            auto start = static_cast<std::size_t>(startSeconds * rate);
            auto length = static_cast<std::size_t>(event.length * beatSeconds * rate);
            // A strum: each string a few ms after the one below it.
            for (std::size_t s = 0; s < event.notes.size(); ++s)
                pluck(samples, start + s * static_cast<std::size_t>(0.004 * rate), length, midiToHz(event.notes[s]),
                      rate, event.palmMuted, noise);
        }
    }
    bodyFilter(samples, rate);
    double peak = 0.0;
    for (double sample : samples)
        peak = std::max(peak, std::fabs(sample));
    if (peak > 0.0)
        for (double& sample : samples)
            sample *= kPeak / peak;
    // Fades of 5 ms so that the file starts and ends without a click.
    auto fade = std::min(samples.size() / 2, static_cast<std::size_t>(0.005 * rate));
    for (std::size_t i = 0; i < fade; ++i) {
        double g = static_cast<double>(i) / static_cast<double>(fade);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }

    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return fail("cannot write \"" + path + "\": " + sf_strerror(nullptr));
    auto frames = static_cast<sf_count_t>(samples.size());
    bool written = sf_writef_double(file, samples.data(), frames) == frames;
    if (sf_close(file) != 0 || !written) {
        unlink(path.c_str());
        return fail("cannot write \"" + path + "\"");
    }
    std::printf("%s: %.2f s of demo DI at %d Hz\n", path.c_str(), static_cast<double>(frames) / rate, info.samplerate);
    return 0;
}
