/*
 * Reads argv in one pass into a CommandLine: each option either sets a field or, through the value
 * lambda, takes the next argument, and a later repeat of an option overrides an earlier one.
 * Conflicts between options are checked after the loop, so their order on the line does not
 * matter. Any mistake, and --help, leaves as a UsageError carrying the one-line message.
 */
#include "standalone/CommandLine.h"

#include "rig/NoiseGate.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace tarvex {

namespace {

// "a,b" gives two ports and "a" one; "a,", ",b" and "a,b,c" are refused, the first two for an
// empty port.
std::vector<std::string> splitPorts(const std::string& text)
{
    std::vector<std::string> ports;
    std::string::size_type start = 0;
    for (;;)
    {
        const std::string::size_type comma = text.find(',', start);
        ports.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (ports.size() > 2)
        throw UsageError("--out takes one or two ports separated by a comma, not \"" + text + "\"");
    for (const std::string& port : ports)
        if (port.empty())
            throw UsageError("--out takes one or two ports separated by a comma, not \"" + text + "\"");
    return ports;
}

// "off", or a threshold in dB within the gate's range.
void parseGate(const std::string& text, CommandLine& line)
{
    // "off" in any case turns the gate off and drops any threshold an earlier --gate gave.
    if (strcasecmp(text.c_str(), "off") == 0)
    {
        line.gateOn = false;
        line.gateThresholdDb.reset();
        return;
    }
    char* end = nullptr;
    // strtod must consume the whole text: "-55dB" stops at 'd' and "" consumes nothing, both
    // refused; the range is inclusive, so -90 and -20 pass.
    const double dB = std::strtod(text.c_str(), &end);
    // The message repeats the gate's limits as literal numbers, as does usage(), so a change to
    // NoiseGate's range needs both texts changed.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(dB) || dB < NoiseGate::minThresholdDb
        || dB > NoiseGate::maxThresholdDb)
        throw UsageError("--gate takes a threshold from -90 to -20 (dB) or \"off\", not \"" + text + "\"");
    line.gateOn = true;
    line.gateThresholdDb = static_cast<float>(dB);
}

} // namespace

const char* CommandLine::usage()
{
    // Help text only; its numbers (the 10 s and the -90 to -20) are written out, not taken from
    // ImpulseResponse or NoiseGate.
    return "usage: tarvex [--no-gui] [--no-connect | --in PORT] [--out PORT[,PORT]] [--play FILE]\n"
           "              [--bank FILE] [--cab NAME|FILE] [--gate DB|off] [--stats]\n"
           "\n"
           "Plays the Tarvex preamp live as a JACK client with one input and two outputs.\n"
           "  --no-gui        run without the editor window\n"
           "  --no-connect    leave the ports unconnected\n"
           "  --in PORT       connect the input to PORT (default: the first physical capture port)\n"
           "  --out L[,R]     connect the outputs to these ports (default: the first two physical\n"
           "                  playback ports)\n"
           "  --play FILE     loop FILE (any format libsndfile reads) into the preamp instead of the\n"
           "                  input port\n"
           "  --bank FILE     start from this bank file instead of the saved state\n"
           "  --cab NAME|FILE the cabinet after the preamp: \"off\", a built-in cabinet's name (any\n"
           "                  case; the window's cabinet menu lists them) or an impulse response\n"
           "                  file (WAV, FLAC, AIFF, Ogg; at most 10 s, one or two channels)\n"
           "  --gate DB       turn the noise gate on at a threshold of DB dB (-90 to -20);\n"
           "                  --gate off turns it off\n"
           "  --stats         print xruns and the DSP load once per second\n"
           "\n"
           "The settings, the gate's and the cabinet's included, are saved when tarvex ends, in\n"
           "$XDG_CONFIG_HOME/tarvex/state.json (~/.config/tarvex/state.json by default), and\n"
           "restored at the next start.\n";
}

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine line;
    bool explicitOutputs = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            // Only a missing or empty next argument is refused, so a following option such as
            // --out is taken as the value.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                throw UsageError(argument + " needs a value");
            return argv[++i];
        };
        // --help and -h throw an empty UsageError; any other word starting with '-' is an unknown
        // option, and anything else an unexpected argument, as no positional arguments are taken.
        if (argument == "--no-gui")
            line.gui = false;
        else if (argument == "--no-connect")
            line.connect = false;
        else if (argument == "--stats")
            line.stats = true;
        else if (argument == "--in")
            line.inputPort = value();
        else if (argument == "--out")
        {
            line.outputPorts = splitPorts(value());
            // Recorded apart from outputPorts so the check after the loop knows --out was given.
            explicitOutputs = true;
        }
        else if (argument == "--play")
            line.playFile = value();
        else if (argument == "--bank")
            line.bankFile = value();
        else if (argument == "--cab")
            line.cabinet = CabinetChoice::parse(value());
        else if (argument == "--gate")
            parseGate(value(), line);
        else if (argument == "--help" || argument == "-h")
            throw UsageError("");
        else
            throw UsageError(argument[0] == '-' ? "unknown option " + argument : "unexpected argument \"" + argument + "\"");
    }
    // --no-connect with --in or --out is refused whichever comes first; --play conflicts only with
    // --in, so --play with --out is accepted.
    if (!line.connect && (!line.inputPort.empty() || explicitOutputs))
        throw UsageError("--no-connect leaves every port unconnected; it cannot be combined with --in or --out");
    if (!line.playFile.empty() && !line.inputPort.empty())
        throw UsageError("--play takes the place of the input; it cannot be combined with --in");
    return line;
}

} // namespace tarvex
