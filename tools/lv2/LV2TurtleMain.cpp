// Writes the LV2 bundle's description (manifest.ttl, the plug-in's and the
// UI's description, the factory presets) from the product's own descriptor,
// parameters and bank, so that names, ranges, defaults, units and choices are
// the core's and cannot drift from it.
//
//   tarvex-lv2-ttl OUTDIR --dsp-binary NAME --ui-binary NAME [--bank FILE]

#include "core/File.h"
#include "core/HeapBlock.h"
#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationParameter.h"
#include "lv2/LV2PlugIn.h"
#include "lv2/LV2PortMap.h"
#include "lv2/LV2URIs.h"
#include "product/TarvexApplication.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <utility>
#include <sstream>
#include <string>

namespace tarvex {
namespace {

constexpr const char* prefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

constexpr const char* pluginFile = "Tarvex.ttl";
constexpr const char* presetsFile = "presets.ttl";

struct Failure
{
    std::string message;
};

// A Turtle string literal: quotes, backslashes and line ends escaped.
std::string literal(const std::string& text)
{
    // Each quote, backslash, newline, carriage return and tab becomes its two-character escape,
    // and every other character passes through unchanged; for example, say "hi" comes back as "say
    // \"hi\"", with the outer quotes added here.
    std::string out = "\"";
    for (char c : text)
    {
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Core strings go out as UTF-8, so names from the descriptor and parameters get the same escaping
// as plain text.
std::string literal(const String& text)
{
    return literal(std::string(text.toRawUTF8()));
}

// Decimal numbers in Turtle's own syntax ("5.0", never "5" or "5e+00").
std::string number(float value)
{
    // %.9g prints up to nine significant digits, enough to bring a float back exactly; 5.0f prints
    // as "5", which the check below turns into "5.0", while 0.25 stays "0.25".
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string out = text;
    // Output with an exponent, such as "1e+10", already counts as a Turtle double and is left as
    // it is.
    if (out.find_first_of(".eE") == std::string::npos)
        out += ".0";
    return out;
}

// Closing before the stream check means a failed flush also throws, not only a failed open or
// write.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw Failure{ "cannot write " + path };
}

// Only describePlugin calls this, with the fixed indexes 0 to 3; control and latency port indexes
// come from the LV2PortMap instead.
std::string audioPort(uint32_t index, bool input, const char* symbol, const char* name)
{
    std::ostringstream out;
    out << "[\n\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "\t\tlv2:index " << index << " ;\n\t\tlv2:symbol " << literal(std::string(symbol)) << " ;\n"
        << "\t\tlv2:name " << literal(std::string(name)) << "\n\t]";
    return out.str();
}

// The default, minimum and maximum are taken from the map's control for c, so the ranges match the
// core's parameters.
std::string controlPort(const LV2PortMap& map, int c)
{
    const LV2PortMap::Control& control = map.getControl(c);
    std::ostringstream out;
    out << "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << map.getControlPort(c) << " ;\n"
        << "\t\tlv2:symbol " << literal(control.symbol) << " ;\n"
        << "\t\tlv2:name " << literal(control.name) << " ;\n"
        << "\t\tlv2:default " << number(control.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << number(control.minimum) << " ;\n"
        << "\t\tlv2:maximum " << number(control.maximum);
    switch (control.kind)
    {
        case LV2PortMap::Kind::toggle:
            out << " ;\n\t\tlv2:portProperty lv2:toggled";
            // Only the control the map names as its enable control gets the lv2:enabled
            // designation, which hosts use for bypass.
            if (c == map.getEnableControl())
                out << " ;\n\t\tlv2:designation lv2:enabled";
            break;
        case LV2PortMap::Kind::enumeration:
            out << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration";
            // The scale points are numbered by position, so port value k selects choices[k]; three
            // choices give 0.0, 1.0 and 2.0.
            for (size_t k = 0; k < control.choices.size(); ++k)
                out << " ;\n\t\tlv2:scalePoint [ rdfs:label " << literal(control.choices[k]) << " ; rdf:value "
                    << number(static_cast<float>(k)) << " ]";
            break;
        case LV2PortMap::Kind::numeric:
            // A control without a unit gets no units:unit node. A unit such as "dB" serves as the
            // label, the symbol and the render pattern, so 3.5 shows as "3.50 dB".
            if (!control.unit.empty())
                out << " ;\n\t\tunits:unit [\n\t\t\ta units:Unit ;\n\t\t\trdfs:label " << literal(control.unit)
                    << " ;\n\t\t\tunits:symbol " << literal(control.unit) << " ;\n\t\t\tunits:render "
                    << literal("%.2f " + control.unit) << "\n\t\t]";
            break;
    }
    out << "\n\t]";
    return out.str();
}

std::string describePlugin(const AudioApplicationCore& core, const LV2PortMap& map)
{
    const AudioApplicationDescriptor& d = core.getDescriptor();
    const std::string uri = lv2PluginURI(d);
    std::ostringstream out;
    out << prefixes;
    out << "<" << uri << ">\n"
        << "\ta lv2:Plugin , lv2:SimulatorPlugin , doap:Project ;\n"
        << "\tdoap:name " << literal(d.getName()) << " ;\n"
        << "\trdfs:comment " << literal(d.getDescription()) << " ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name " << literal(d.getVendor()) << " ;\n"
        << "\t\tfoaf:homepage <" << d.getVendorURL().toRawUTF8() << "> ;\n"
        << "\t\tfoaf:mbox <mailto:" << d.getVendorEmail().toRawUTF8() << ">\n\t] ;\n"
        << "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength ,\n"
        << "\t\t" << "state:threadSafeRestore ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << lv2UIURI(d) << "> ;\n"
        << "\tlv2:port " << audioPort(0, true, "in_l", "In L") << " , " << audioPort(1, true, "in_r", "In R")
        << " , " << audioPort(2, false, "out_l", "Out L") << " , " << audioPort(3, false, "out_r", "Out R");
    // Control ports follow the four audio ports in map order, each with the index the map gives
    // it.
    for (int c = 0; c < map.getNumControls(); ++c)
        out << " , " << controlPort(map, c);
    // The latency output's index comes from the map, and its range is written as 0 to 1024 frames
    // whatever the map holds.
    out << " , [\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << map.getLatencyPort() << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprops:notOnGUI ;\n"
        << "\t\tunits:unit units:frame ;\n"
        << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1024.0\n\t] .\n\n";

    // The state's two keys, so that hosts and validators know what they hold.
    const std::pair<const char*, const char*> keys[] = {
        { LV2PlugIn::bankKeySuffix, "The whole program bank, with its current program, as bank file text." },
        { LV2PlugIn::programKeySuffix, "One program, as the bank file holds it; loaded into the current program." },
    };
    // Each state key's property URI is the plug-in URI with the whole suffix appended; its label
    // drops the suffix's first character.
    for (const auto& key : keys)
        out << "<" << uri << key.first << ">\n\ta rdf:Property , owl:DatatypeProperty ;\n"
            << "\trdfs:label " << literal(std::string(key.first + 1)) << " ;\n"
            << "\trdfs:comment " << literal(std::string(key.second)) << " ;\n"
            << "\trdfs:range xsd:string .\n\n";

    // The UI is declared in the same file as the plug-in, and the manifest's UI entry points here
    // through rdfs:seeAlso.
    out << "<" << lv2UIURI(d) << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:idleInterface ;\n"
        << "\tlv2:optionalFeature ui:parent , ui:resize , ui:touch , ui:noUserResize , urid:map , opts:options ,\n"
        << "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\topts:supportedOption ui:scaleFactor ;\n"
        << "\tlv2:extensionData ui:idleInterface";
    // Every control gets a float notification keyed by its symbol, so the UI is told of each
    // control port's changes.
    for (int c = 0; c < map.getNumControls(); ++c)
        out << " ;\n\tui:portNotification [\n\t\tui:plugin <" << uri << "> ;\n\t\tlv2:symbol "
            << literal(map.getControl(c).symbol) << " ;\n\t\tui:protocol ui:floatProtocol\n\t]";
    out << " .\n";
    return out.str();
}

// The manifest uses uri and name; body is the complete Turtle statement for presets.ttl.
struct Preset
{
    std::string uri;
    std::string name;
    std::string body;
};

// One preset per program of the bank: the port values it sets, and the
// program's own text for hosts that restore state with presets (its name and
// everything the ports do not carry).
std::vector<Preset> describePresets(AudioApplicationCore& core, const LV2PortMap& map)
{
    const std::string uri = lv2PluginURI(core.getDescriptor());
    std::vector<Preset> presets;
    std::set<std::string> taken;
    for (int p = 0; p < core.getNumPrograms(); ++p)
    {
        // Selecting each program in turn leaves the core on the last program when the loop ends.
        core.selectProgram(p, true);
        Preset preset;
        preset.name = core.getProgramName(p).toRawUTF8();
        std::string slug = LV2PortMap::makeSymbol(preset.name);
        // Equal symbols get numeric suffixes: if two programs both yield s, the second becomes s_2
        // and a third s_3. Because the loop also checks the suffixed form, a name whose own symbol
        // is already s_2 pushes the next one on to s_3.
        for (int n = 2; taken.count(slug) != 0; ++n)
            slug = LV2PortMap::makeSymbol(preset.name) + "_" + std::to_string(n);
        taken.insert(slug);
        preset.uri = uri + ":preset:" + slug;

        HeapBlock<char> text;
        // The selected program's text is embedded under the program key, so a host that restores
        // the preset as state gets everything the ports do not carry.
        core.getState(text, true);
        std::ostringstream out;
        out << "<" << preset.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n"
            << "\trdfs:label " << literal(preset.name);
        for (int c = 0; c < map.getNumControls(); ++c)
        {
            const LV2PortMap::Control& control = map.getControl(c);
            // The parameter's normalised value goes through the map's conversion, so preset values
            // are in the same port range as the declared minimum and maximum.
            const float value = map.toPortValue(c, core.getParameter(control.coreIndex)->getNormalisedValue());
            out << " ;\n\tlv2:port [\n\t\tlv2:symbol " << literal(control.symbol) << " ;\n\t\tpset:value "
                << number(value) << "\n\t]";
        }
        out << " ;\n\tstate:state [\n\t\t<" << uri << LV2PlugIn::programKeySuffix << "> "
            << literal(std::string(text.getData(), static_cast<size_t>(text.getSize()))) << "\n\t] .\n";
        preset.body = out.str();
        presets.push_back(preset);
    }
    return presets;
}

// Hosts read the manifest first. It names each binary and points to the full descriptions; each
// preset is listed with its label and a seeAlso to presets.ttl, so presets can be found without
// loading that file.
std::string describeManifest(const AudioApplicationCore& core, const std::string& dspBinary,
                             const std::string& uiBinary, const std::vector<Preset>& presets)
{
    const AudioApplicationDescriptor& d = core.getDescriptor();
    std::ostringstream out;
    out << prefixes;
    out << "<" << lv2PluginURI(d) << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << dspBinary << "> ;\n"
        << "\trdfs:seeAlso <" << pluginFile << "> .\n\n";
    out << "<" << lv2UIURI(d) << ">\n\ta ui:X11UI ;\n\tui:binary <" << uiBinary << "> ;\n"
        << "\trdfs:seeAlso <" << pluginFile << "> .\n";
    for (const Preset& preset : presets)
        out << "\n<" << preset.uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << lv2PluginURI(d) << "> ;\n"
            << "\trdfs:label " << literal(preset.name) << " ;\n\trdfs:seeAlso <" << presetsFile << "> .\n";
    return out.str();
}

int run(int argc, char** argv)
{
    std::string outDir, dspBinary, uiBinary, bankPath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // next consumes the following argument by advancing i, so the outer loop skips the value;
        // a flag at the end of the list throws instead.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw Failure{ arg + " needs a value" };
            return argv[++i];
        };
        if (arg == "--dsp-binary")
            dspBinary = next();
        else if (arg == "--ui-binary")
            uiBinary = next();
        else if (arg == "--bank")
            bankPath = next();
        else if (outDir.empty() && arg.rfind("--", 0) != 0)
            outDir = arg;
        else
            throw Failure{ "unknown argument " + arg };
    }
    // The output directory and both binary names are required, while the bank is optional.
    if (outDir.empty() || dspBinary.empty() || uiBinary.empty())
        throw Failure{ "usage: tarvex-lv2-ttl OUTDIR --dsp-binary NAME --ui-binary NAME [--bank FILE]" };

    std::unique_ptr<AudioApplicationCore> core(createApplicationCore());
    const LV2PortMap map(*core);
    // The bank is loaded before the presets are described, so the presets come from the bank file
    // when one is given and from the core's own programs otherwise.
    if (!bankPath.empty())
    {
        const Result loaded = core->loadBank(File(String(bankPath.c_str())));
        if (!loaded.isOK())
            throw Failure{ "cannot load the bank " + bankPath + ": " + loaded.getMessage().toRawUTF8() };
    }
    const std::vector<Preset> presets = describePresets(*core, map);

    // The preset file repeats the shared prefixes once, followed by each preset's body separated
    // by a blank line.
    std::string presetText = prefixes;
    for (const Preset& preset : presets)
        presetText += preset.body + "\n";
    // The files are written one after another, so a failed write throws and leaves any earlier
    // files already written.
    writeFile(outDir + "/" + pluginFile, describePlugin(*core, map));
    writeFile(outDir + "/" + presetsFile, presetText);
    writeFile(outDir + "/manifest.ttl", describeManifest(*core, dspBinary, uiBinary, presets));
    return 0;
}

} // namespace
} // namespace tarvex

int main(int argc, char** argv)
{
    // Only Failure is caught here: it becomes a message on standard error and exit status 1.
    try
    {
        return tarvex::run(argc, argv);
    }
    catch (const tarvex::Failure& failure)
    {
        std::cerr << "tarvex-lv2-ttl: " << failure.message << "\n";
        return 1;
    }
}
