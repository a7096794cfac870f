// tarvex-render: renders an audio file through a VST 2.4 plug-in, offline, driving it
// exactly as a host does.

#include "tools/render/AudioFiles.h"
#include "tools/render/ParameterSetter.h"
#include "tools/render/PluginHost.h"
#include "tools/render/RigStage.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

// Installed under a prefix, the plug-in lies in ../lib/vst beside bin/; installed for
// the user (run.sh), in ~/.vst; otherwise the build tree's.
std::string defaultPlugin()
{
    char self[4096];
    // readlink does not terminate its result, so exactly length bytes are used, with one byte kept
    // free. Erasing after the last slash keeps the executable's folder.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string path(self, static_cast<size_t>(length));
        path.erase(path.find_last_of('/') + 1);
        path += "../lib/vst/Tarvex.so";
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    // HOME is used only when it is an absolute path.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        const std::string path = std::string(home) + "/.vst/Tarvex.so";
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    // The last fallback is a path fixed at build time.
    return TARVEX_DEFAULT_PLUGIN;
}

const char* const kUsage =
    "usage: tarvex-render IN OUT [--set NAME=VALUE]... [--bank FILE] [--program N]\n"
    "                     [--save-bank FILE] [--block N] [--double] [--plugin PATH] [--mono-out]\n"
    "                     [--cab NAME|FILE] [--gate DB]\n"
    "       tarvex-render --list [--plugin PATH] [--bank FILE] [--program N]\n"
    "\n"
    "Renders IN through the plug-in into OUT, keeping IN's sample rate and format.\n"
    "  --set NAME=VALUE  set a parameter by its name, to a number on its own scale or one of\n"
    "                    its choices (names and choices in any case); may repeat\n"
    "  --bank FILE       load FILE as the plug-in's bank before rendering\n"
    "  --program N       select program N (from 0) before rendering\n"
    "  --save-bank FILE  write the plug-in's bank after rendering\n"
    "  --block N         frames per processing call (default 1024)\n"
    "  --double          process in 64-bit floating point\n"
    "  --plugin PATH     the plug-in module (default ../lib/vst/Tarvex.so beside this program's\n"
    "                    folder when there, else ~/.vst/Tarvex.so, else the build tree's)\n"
    "  --mono-out        write one channel, the mean of the plug-in's outputs\n"
    "  --cab NAME|FILE   a cabinet after the plug-in: a built-in cabinet's name (any case),\n"
    "                    an impulse response file, or \"off\" (the default)\n"
    "  --gate DB         a noise gate keyed from IN, on the plug-in's outputs, opening at\n"
    "                    DB dBFS (-90 to -20); \"off\" (the default) for none\n"
    "  --list            print the parameters with their values and ranges\n";

constexpr int kMaxBlock = 65536;
constexpr int kMinRate = 22050, kMaxRate = 192000;

// Separates bad command lines (exit 2, or the usage text with exit 0 when the message is empty)
// from failures while running (exit 1).
struct UsageError : ToolError {
    using ToolError::ToolError;
};

struct Options {
    std::string input, output;
    std::vector<std::string> settings;
    std::string bank, saveBank;
    // Evaluated whenever Options is built, so the default locations are probed even when --plugin
    // later replaces the path.
    std::string plugin = defaultPlugin();
    // -1 leaves the program unchanged.
    int program = -1;
    int block = 1024;
    bool useDouble = false, monoOut = false, list = false;
    RigRequest rig;
};

int parseInteger(const std::string& option, const std::string& text, int low, int high)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The empty check catches "" and the end check rejects "12x". The long is bounded before it is
    // narrowed to int.
    if (text.empty() || *end != '\0' || value < low || value > high)
        throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to "
                         + std::to_string(high) + ", not \"" + text + "\"");
    return static_cast<int>(value);
}

// "off", or a threshold in dB within the gate's range.
std::optional<float> parseGate(const std::string& text)
{
    if (lowerCase(text) == "off")
        return std::nullopt;
    char* end = nullptr;
    const double dB = std::strtod(text.c_str(), &end);
    // The negated range test also rejects NaN, which fails both comparisons.
    if (text.empty() || *end != '\0' || !(dB >= NoiseGate::minThresholdDb && dB <= NoiseGate::maxThresholdDb))
        throw UsageError("--gate takes a threshold from -90 to -20 (dB) or \"off\", not \"" + text + "\"");
    return static_cast<float>(dB);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Takes the next argument as the value and advances i, so the loop does not read that
        // value again as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--set")
            options.settings.push_back(value());
        else if (argument == "--bank")
            options.bank = value();
        else if (argument == "--save-bank")
            options.saveBank = value();
        else if (argument == "--plugin")
            options.plugin = value();
        else if (argument == "--program")
            options.program = parseInteger(argument, value(), 0, 1 << 30);
        else if (argument == "--block")
            options.block = parseInteger(argument, value(), 1, kMaxBlock);
        else if (argument == "--double")
            options.useDouble = true;
        else if (argument == "--mono-out")
            options.monoOut = true;
        else if (argument == "--list")
            options.list = true;
        else if (argument == "--cab")
            options.rig.cabinet = CabinetChoice::parse(value());
        else if (argument == "--gate")
            options.rig.gateThresholdDb = parseGate(value());
        else if (argument == "--help" || argument == "-h")
            throw UsageError("");
        else if (argument.size() > 1 && argument[0] == '-')
            throw UsageError("unknown option " + argument);
        else
            positional.push_back(argument);
    }
    // --list works without files; a render needs exactly an input and an output.
    if (options.list) {
        if (!positional.empty())
            throw UsageError("--list takes no files");
    } else if (positional.size() != 2) {
        throw UsageError("expected an input and an output file");
    } else {
        options.input = positional[0];
        options.output = positional[1];
    }
    return options;
}

// Restores what a project would: bank, then program.
void applyBankAndProgram(PluginHost& host, const Options& options)
{
    if (!options.bank.empty()) {
        std::vector<char> bytes = readWholeFile(options.bank);
        try {
            host.setBank(bytes);
        } catch (const ToolError& error) {
            throw ToolError("bank \"" + options.bank + "\": " + error.what());
        }
    }
    if (options.program >= 0)
        host.setProgram(options.program);
}

void listParameters(const Options& options)
{
    PluginHost host(options.plugin);
    // Listing has no input file, so the plug-in is opened at a fixed 48000 Hz; displays that
    // depend on the rate may differ from a render's.
    host.open(48000.0, options.block);
    applyBankAndProgram(host, options);
    ParameterSetter setter(host);
    std::vector<ParameterScan> scans;
    // The minimum widths are the lengths of the headings "name" and "value".
    std::size_t nameWidth = 4, valueWidth = 5;
    for (int i = 0; i < host.numParameters(); ++i) {
        scans.push_back(setter.scan(i));
        std::string value = scans.back().current + (scans.back().label.empty() ? "" : " " + scans.back().label);
        nameWidth = std::max(nameWidth, scans.back().name.size());
        valueWidth = std::max(valueWidth, value.size());
    }
    // %-*s takes its width as an int argument before the string.
    std::printf("%5s  %-*s  %-*s  %s\n", "index", static_cast<int>(nameWidth), "name", static_cast<int>(valueWidth),
                "value", "range or choices");
    for (const ParameterScan& scan : scans) {
        std::string value = scan.current + (scan.label.empty() ? "" : " " + scan.label);
        std::string range;
        if (scan.numeric)
            range = rangeText(scan);
        for (const std::string& choice : scan.choices)
            range += (range.empty() ? "" : " | ") + choice;
        std::printf("%5d  %-*s  %-*s  %s\n", scan.index, static_cast<int>(nameWidth), scan.name.c_str(),
                    static_cast<int>(valueWidth), value.c_str(), range.c_str());
    }
}

// Accumulates over every channel's samples together: the largest absolute value and the sum of
// squares for RMS.
struct LevelMeter {
    double peak = 0.0, sumOfSquares = 0.0;
    long long count = 0;

    void add(double sample)
    {
        peak = std::max(peak, std::fabs(sample));
        sumOfSquares += sample * sample;
        ++count;
    }
    static std::string dBFS(double level)
    {
        // 1.0 gives 0.0 dBFS and 0.5 gives -6.0; zero gives "-inf" without calling log10(0).
        if (level <= 0.0)
            return "-inf dBFS";
        char text[32];
        std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
        return text;
    }
    std::string describe() const
    {
        return "peak " + dBFS(peak) + ", RMS " + dBFS(count ? std::sqrt(sumOfSquares / static_cast<double>(count)) : 0.0);
    }
};

// Channel buffers for one precision, laid out as the plug-in's channel arrays.
template <typename Sample>
struct ChannelBuffers {
    // One contiguous block holds each channel's frames back to back, with a pointer array into it
    // as the processing calls expect. Neither vector is resized afterwards, so the pointers stay
    // valid.
    ChannelBuffers(int channels, int frames)
        : storage(static_cast<std::size_t>(channels) * static_cast<std::size_t>(frames)),
          pointers(static_cast<std::size_t>(channels))
    {
        for (int c = 0; c < channels; ++c)
            pointers[static_cast<std::size_t>(c)] = storage.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(frames);
    }
    Sample* channel(int c) { return pointers[static_cast<std::size_t>(c)]; }
    Sample** data() { return pointers.data(); }

    std::vector<Sample> storage;
    std::vector<Sample*> pointers;
};

// Runs the plug-in on the file's frames. Its outputs come out as the file's channels,
// or, for the rig, as the plug-in's first two outputs (`outputChannels` 0).
class Renderer {
public:
    // Buffers for both precisions are allocated whatever useDouble says, and run fills both
    // inputs.
    Renderer(PluginHost& host, int inputChannels, int outputChannels, int block, bool useDouble)
        : host(host), fileChannels(inputChannels), outChannels(outputChannels), block(block), useDouble(useDouble),
          floatIn(host.numInputs(), block), floatOut(host.numOutputs(), block), doubleIn(host.numInputs(), block),
          doubleOut(host.numOutputs(), block)
    {
    }

    // Deinterleaves `frames` input frames (silence past the end), runs the plug-in, and
    // interleaves its outputs into `out`.
    void run(const double* in, int frames, double* out)
    {
        for (int c = 0; c < host.numInputs(); ++c) {
            // Plug-in inputs beyond the file's channels repeat its last channel, so a mono file
            // feeds both inputs of a stereo plug-in. A null in feeds silence, which flushes the
            // latency at the end.
            int source = std::min(c, fileChannels - 1);
            for (int i = 0; i < frames; ++i) {
                double sample = in ? in[i * fileChannels + source] : 0.0;
                doubleIn.channel(c)[i] = sample;
                floatIn.channel(c)[i] = static_cast<float>(sample);
            }
        }
        if (useDouble)
            host.process(doubleIn.data(), doubleOut.data(), frames);
        else
            host.process(floatIn.data(), floatOut.data(), frames);
        auto output = [&](int c, int i) {
            return useDouble ? doubleOut.channel(c)[i] : static_cast<double>(floatOut.channel(c)[i]);
        };
        // mixed is 1 or 2; in rig mode a plug-in with one output gives that output on both stereo
        // channels.
        int mixed = std::min(host.numOutputs(), 2);
        for (int i = 0; i < frames; ++i) {
            if (outChannels == 0) {
                out[2 * i] = output(0, i);
                out[2 * i + 1] = output(mixed - 1, i);
            } else if (outChannels == 1) {
                double sum = 0.0;
                for (int c = 0; c < mixed; ++c)
                    sum += output(c, i);
                // Mono output is the mean of at most the first two plug-in outputs.
                out[i] = sum / mixed;
            } else {
                // Here outChannels came from min(outputs, 2) in render, so every channel read
                // exists.
                for (int c = 0; c < outChannels; ++c)
                    out[i * outChannels + c] = output(c, i);
            }
        }
    }

private:
    PluginHost& host;
    int fileChannels, outChannels, block;
    bool useDouble;
    ChannelBuffers<float> floatIn, floatOut;
    ChannelBuffers<double> doubleIn, doubleOut;
};

void render(const Options& options)
{
    InputFile input(options.input);
    const SF_INFO& format = input.info();
    // Only one or two channels and rates from 22050 to 192000 Hz are taken.
    if (format.channels < 1 || format.channels > 2)
        throw ToolError("\"" + options.input + "\" has " + std::to_string(format.channels)
                        + " channels; one or two are supported");
    if (format.samplerate < kMinRate || format.samplerate > kMaxRate)
        throw ToolError("\"" + options.input + "\" has a sample rate of " + std::to_string(format.samplerate)
                        + " Hz; 22050 to 192000 Hz are supported");

    // Before the plug-in loads: a cabinet that cannot be made stops everything.
    std::unique_ptr<RigStage> rig;
    if (options.rig.isActive())
        rig = std::make_unique<RigStage>(options.rig, format.samplerate);

    PluginHost host(options.plugin);
    if (host.numOutputs() < 1 || host.numInputs() < 1)
        throw ToolError("the plug-in has no audio inputs or outputs");
    // Channels are 1 or 2 and the plug-in has at least one input, so the only shortfall is a
    // two-channel file on a one-input plug-in.
    if (host.numInputs() < format.channels)
        throw ToolError("the plug-in has one input; \"" + options.input + "\" has two channels");
    // The chosen precision must match a processing call the plug-in declares.
    if (options.useDouble ? !host.canDouble() : !host.canReplace())
        throw ToolError(options.useDouble ? "the plug-in does not process 64-bit audio"
                                          : "the plug-in does not process 32-bit audio");
    // The output takes the input's format with only the channel count replaced. It is opened
    // before any processing, so an unwritable destination fails early; as a temporary file it
    // leaves nothing if the render fails.
    int outChannels = options.monoOut ? 1 : std::min(host.numOutputs(), 2);
    SF_INFO outFormat = format;
    outFormat.channels = outChannels;
    OutputFile output(options.output, outFormat);

    // Bank and program follow open, and the --set values follow them, so explicit settings win
    // over the bank.
    host.open(format.samplerate, options.block);
    applyBankAndProgram(host, options);
    ParameterSetter setter(host);
    // The switch happens only when a parameter found as "Mode" offers a choice reading "mono" in
    // any case. A failed find is ignored, because not every plug-in has such a parameter.
    if (format.channels == 1) {
        // A mono file takes the plug-in's mono routing when it has one.
        int mode = -1;
        try {
            mode = setter.find("Mode");
        } catch (const ToolError&) {
        }
        if (mode >= 0) {
            ParameterScan scan = setter.scan(mode);
            for (const std::string& choice : scan.choices)
                if (lowerCase(choice) == "mono")
                    setter.set(mode, choice);
        }
    }
    for (const std::string& setting : options.settings) {
        // Splits at the first '=', so a value may itself contain '='; an empty name is refused.
        auto equals = setting.find('=');
        if (equals == std::string::npos || equals == 0)
            throw ToolError("--set takes NAME=VALUE, not \"" + setting + "\"");
        setter.set(setter.find(setting.substr(0, equals)), setting.substr(equals + 1));
    }

    host.start();
    // The latency is known once the plug-in runs; dropping it keeps the output aligned
    // with the input and of the same length.
    long latency = std::max(0, host.initialDelay());
    // The rig takes the plug-in's two outputs and gives the file's channels.
    const int renderedChannels = rig ? 2 : outChannels;
    Renderer renderer(host, format.channels, rig ? 0 : outChannels, options.block, options.useDouble);
    std::vector<double> in(static_cast<std::size_t>(options.block) * static_cast<std::size_t>(format.channels));
    std::vector<double> out(static_cast<std::size_t>(options.block) * static_cast<std::size_t>(renderedChannels));
    LevelMeter inLevel, outLevel;
    // Holds RigStage::chunk frames of the file's channels for the sink below.
    std::vector<double> rigged(static_cast<std::size_t>(RigStage::chunk) * static_cast<std::size_t>(outChannels));
    // Takes interleaved stereo from the rig and writes the file's channels, averaging the two when
    // one channel is wanted, and meters what it writes.
    const RigStage::Sink writeRigged = [&](const float* stereo, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (outChannels == 1) {
                rigged[static_cast<std::size_t>(i)] = (static_cast<double>(stereo[2 * i]) + stereo[2 * i + 1]) / 2;
            } else {
                rigged[static_cast<std::size_t>(2 * i)] = stereo[2 * i];
                rigged[static_cast<std::size_t>(2 * i + 1)] = stereo[2 * i + 1];
            }
        }
        for (int i = 0; i < frames * outChannels; ++i)
            outLevel.add(rigged[static_cast<std::size_t>(i)]);
        output.write(rigged.data(), frames);
    };
    const bool showProgress = isatty(STDERR_FILENO);
    // A non-positive frame count turns the percentage off.
    const long long expected = format.frames > 0 ? format.frames : 0;
    // toSkip starts at the latency: that many of the plug-in's first output frames are dropped.
    long long read = 0, written = 0, toSkip = latency;
    bool inputEnded = false;
    auto started = std::chrono::steady_clock::now();
    auto lastProgress = started;

    // After the input ends, silence is fed until as many frames are written as were read. With
    // latency 64, block 1024 and 1000 input frames, the first pass processes 1000, skips 64 and
    // writes 936. The next feeds 1000 + 0 - 936 = 64 silent frames and writes them.
    while (!inputEnded || written < read) {
        int frames = options.block;
        const double* source = nullptr;
        if (!inputEnded) {
            long got = input.read(in.data(), options.block);
            if (got <= 0) {
                inputEnded = true;
            } else {
                frames = static_cast<int>(got);
                source = in.data();
                read += got;
                for (long i = 0; i < got * format.channels; ++i)
                    inLevel.add(in[static_cast<std::size_t>(i)]);
                if (rig)
                    rig->addKey(in.data(), format.channels, got);
            }
        }
        if (inputEnded) {
            long long missing = read + toSkip - written;
            frames = static_cast<int>(std::min<long long>(options.block, missing));
            if (frames <= 0)
                break;
        }
        renderer.run(source, frames, out.data());
        long skip = static_cast<long>(std::min<long long>(toSkip, frames));
        toSkip -= skip;
        // keep never exceeds read - written, so the output has exactly the input's length.
        long keep = static_cast<long>(std::min<long long>(frames - skip, read - written));
        if (keep > 0) {
            // Points past the dropped frames, in the renderer's interleaved layout, which is
            // stereo in rig mode.
            const double* kept = out.data() + skip * renderedChannels;
            if (rig) {
                rig->addOutput(kept, keep, writeRigged);
            } else {
                for (long i = 0; i < keep * outChannels; ++i)
                    outLevel.add(kept[i]);
                output.write(kept, keep);
            }
            written += keep;
        }
        if (showProgress && expected > 0) {
            auto now = std::chrono::steady_clock::now();
            if (now - lastProgress > std::chrono::milliseconds(200)) {
                // The percentage is written frames over the input's frame count. It is redrawn on
                // one line at most every 200 ms, and only when stderr is a terminal.
                std::fprintf(stderr, "\rrendering %3d%%", static_cast<int>(100 * written / expected));
                lastProgress = now;
            }
        }
    }
    // Runs after the loop, once every kept frame has been added to the rig.
    if (rig)
        rig->finish(writeRigged);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (showProgress)
        std::fprintf(stderr, "\r\033[K");
    // Processing stops before the bank is read, so the saved chunk reflects the state after
    // rendering.
    host.stop();

    std::vector<char> bank;
    // The bank is fetched before either file is committed, so a plug-in without a bank fails the
    // run with nothing renamed.
    if (!options.saveBank.empty())
        bank = host.getBank();
    if (!options.saveBank.empty()) {
        TemporaryFile bankFile(options.saveBank);
        bankFile.write(bank);
        // The audio is committed before the bank file; if the bank's rename fails, the audio is
        // already in place.
        output.commit();
        bankFile.commit();
    } else {
        output.commit();
    }

    // The duration counts the frames written, which equal the input's; the factor is audio seconds
    // per second of wall-clock time.
    double duration = static_cast<double>(written) / format.samplerate;
    std::printf("%s: %.2f s, in %s, out %s, %.1fx real time\n", options.output.c_str(), duration,
                inLevel.describe().c_str(), outLevel.describe().c_str(), seconds > 0.0 ? duration / seconds : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Options options = parseOptions(argc, argv);
        if (options.list)
            listParameters(options);
        else
            render(options);
        return 0;
    } catch (const UsageError& error) {
        // An empty message comes from --help: the usage goes to stdout and the exit code is 0; any
        // other usage error exits with 2.
        if (*error.what())
            std::fprintf(stderr, "tarvex-render: %s (--help shows the usage)\n", error.what());
        else
            std::fputs(kUsage, stdout);
        return *error.what() ? 2 : 0;
    } catch (const ToolError& error) {
        std::fprintf(stderr, "tarvex-render: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarvex-render: %s\n", error.what());
        return 1;
    }
}
