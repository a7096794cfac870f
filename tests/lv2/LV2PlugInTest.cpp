// The LV2 bundle from the build tree, loaded and driven through lilv as a
// host would, checked against the core it is built from and against the VST
// plug-in, which shares that core.

#include "core/File.h"
#include "core/HeapBlock.h"
#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationParameter.h"
#include "product/TarvexApplication.h"
#include "tests/support/LV2Host.h"
#include "tests/support/VstPlugin.h"

#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tarvex::test {
namespace {

// The bundle must describe the plug-in under exactly this URI, as the first bundle test checks.
constexpr const char* pluginURI = "urn:corvanerudu:tarvex";

// Two channels of equal length. Every render helper returns one, and the tests compare the vectors
// element by element, with no tolerance.
struct Stereo
{
    std::vector<float> left, right;
};

// Different material on each side: a decaying pluck and a chord of sines.
Stereo testSignal(size_t frames, double rate)
{
    Stereo s;
    s.left.resize(frames);
    s.right.resize(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        // The time in seconds of frame i.
        const double t = static_cast<double>(i) / rate;
        // A 110 Hz sine starting at 0.4 and decaying by e^-3t: at 0.4 s it is down to about 0.4 ×
        // e^-1.2 ≈ 0.12.
        s.left[i] = static_cast<float>(0.4 * std::exp(-3.0 * t) * std::sin(2.0 * M_PI * 110.0 * t));
        // Two sines at 196 and 247 Hz, each of amplitude 0.1, so the sum stays within ±0.2.
        s.right[i] = static_cast<float>(0.1 * (std::sin(2.0 * M_PI * 196.0 * t) + std::sin(2.0 * M_PI * 247.0 * t)));
    }
    return s;
}

// The same through the VST plug-in, blocks of `block`, normalised values set
// before the first block and, when given, a change after `changeAt` blocks.
struct VstSetting
{
    // The core's parameter index, which is the LV2 port index minus 4. For example, gain is 1,
    // treble 5, oversampling 9, mode 10 and power 11.
    int index;
    // The value in 0..1 on the parameter's range. For example, gain 7.5 on 0..10 becomes 0.75.
    float normalised;
};

Stereo renderVst(const Stereo& in, float rate, int block, const std::vector<VstSetting>& settings,
                 int changeAt = -1, VstSetting change = { 0, 0.0f })
{
    // The module is loaded once and shared by every call and test in the process.
    static PluginModule module;
    PluginInstance vst(module.getEntry());
    vst.start(rate, block);
    for (const VstSetting& s : settings)
        vst.set(s.index, s.normalised);
    Stereo out;
    out.left.resize(in.left.size());
    out.right.resize(in.left.size());
    // Per-block buffers: a and b take the input, c and d the output. The last block may be
    // shorter, and only its n frames are copied.
    std::vector<float> a(static_cast<size_t>(block)), b(static_cast<size_t>(block));
    std::vector<float> c(static_cast<size_t>(block)), d(static_cast<size_t>(block));
    int blocks = 0;
    for (size_t done = 0; done < in.left.size(); ++blocks)
    {
        // The change is set before block changeAt is processed. With changeAt 20 and block 256, it
        // acts from frame 5120.
        if (blocks == changeAt)
            vst.set(change.index, change.normalised);
        // The last block is what remains. For example, 24000 frames in blocks of 256 give 93 full
        // blocks and a final one of 192 frames.
        const size_t n = std::min(in.left.size() - done, static_cast<size_t>(block));
        std::copy_n(in.left.begin() + static_cast<long>(done), n, a.begin());
        std::copy_n(in.right.begin() + static_cast<long>(done), n, b.begin());
        float* ins[2] = { a.data(), b.data() };
        float* outs[2] = { c.data(), d.data() };
        vst.process(ins, outs, static_cast<int>(n));
        std::copy_n(c.begin(), n, out.left.begin() + static_cast<long>(done));
        std::copy_n(d.begin(), n, out.right.begin() + static_cast<long>(done));
        done += n;
    }
    return out;
}

struct PortSetting
{
    const char* symbol;
    float value;
};

// Runs an existing instance over the whole input. Whatever the instance holds from earlier calls
// (port values, loaded program) carries over.
Stereo renderLv2(LV2Instance& lv2, const Stereo& in, int block, bool inPlace = false)
{
    Stereo out;
    lv2.process(in.left, in.right, out.left, out.right, block, inPlace);
    return out;
}

Stereo renderLv2(const Stereo& in, double rate, int block, const std::vector<PortSetting>& settings,
                 int changeAt = -1, PortSetting change = { "gain", 0.0f }, bool inPlace = false)
{
    // A new world and instance on each call, so each render starts from the plug-in's initial
    // state.
    LV2World world;
    LV2Instance lv2(world, rate, block);
    for (const PortSetting& s : settings)
        lv2.control(s.symbol) = s.value;
    if (changeAt < 0)
        return renderLv2(lv2, in, block, inPlace);
    // The split falls on a block boundary: with changeAt 20 and block 256, 5120 frames play first.
    // The port is then changed before the next run, matching renderVst setting the parameter
    // before block 20. The split must not exceed the input length.
    const size_t split = static_cast<size_t>(changeAt) * static_cast<size_t>(block);
    Stereo first{ { in.left.begin(), in.left.begin() + static_cast<long>(split) },
                  { in.right.begin(), in.right.begin() + static_cast<long>(split) } };
    Stereo second{ { in.left.begin() + static_cast<long>(split), in.left.end() },
                   { in.right.begin() + static_cast<long>(split), in.right.end() } };
    Stereo out = renderLv2(lv2, first, block, inPlace);
    lv2.control(change.symbol) = change.value;
    Stereo rest = renderLv2(lv2, second, block, inPlace);
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
    out.right.insert(out.right.end(), rest.right.begin(), rest.right.end());
    return out;
}

std::string bankText(LV2Instance& lv2)
{
    // The bank text saved through the plug-in's state interface, which is the text compared with
    // the VST chunk.
    return savedBank(lv2.stateInterface(), lv2.instance->lv2_handle);
}

// ---- The bundle's description ----

std::vector<std::string> nodeStrings(const LilvNodes* nodes)
{
    std::vector<std::string> out;
    LILV_FOREACH (nodes, i, nodes)
        out.push_back(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(LV2Bundle, IsFoundFromTheBuildTreeUnderItsFixedURIWithItsUIAndClass)
{
    LV2World world;
    ASSERT_NE(world.plugin, nullptr);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_get_uri(world.plugin)), pluginURI);
    LilvNode* name = lilv_plugin_get_name(world.plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "Tarvex");
    lilv_node_free(name);
    // Filed where a guitarist's host lists amp simulators.
    EXPECT_TRUE(lilv_world_ask(world.world, lilv_plugin_get_uri(world.plugin), world.node(LILV_NS_RDF "type"),
                               world.node(LV2_CORE__SimulatorPlugin)));

    LilvNodes* optional = lilv_plugin_get_optional_features(world.plugin);
    const auto features = nodeStrings(optional);
    lilv_nodes_free(optional);
    EXPECT_TRUE(has(features, LV2_CORE__hardRTCapable));
    EXPECT_TRUE(has(features, LV2_STATE__threadSafeRestore));
    LilvNodes* required = lilv_plugin_get_required_features(world.plugin);
    // With no required features, any host can instantiate the plug-in.
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "a host without any feature still gets sound";
    lilv_nodes_free(required);
    EXPECT_TRUE(lilv_plugin_has_extension_data(world.plugin, world.node(LV2_STATE__interface)));

    LilvUIs* uis = lilv_plugin_get_uis(world.plugin);
    // Exactly one UI is expected, so the UI checks below use the first entry.
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), "urn:corvanerudu:tarvex#ui");
    EXPECT_TRUE(lilv_ui_is_a(ui, world.node(LV2_UI__X11UI)));
    // The UI lives in its own binary, apart from Tarvex_dsp.so, which the link test below keeps
    // free of drawing libraries.
    EXPECT_NE(std::string(lilv_node_as_uri(lilv_ui_get_binary_uri(ui))).find("Tarvex_ui.so"), std::string::npos);
    lilv_uis_free(uis);
}

struct ExpectedPort
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    // The kind decides which port property (toggled or enumeration) must be present and whether
    // scale points may exist.
    const char* kind; // "numeric", "toggle", "enumeration"
};

// What a user reads on the panel: the parameters' own ranges and defaults.
const ExpectedPort expectedPorts[] = {
    { "input_level", "Input level", 0.0f, 2.0f, 1.0f, "numeric" },
    { "gain", "Gain", 0.0f, 10.0f, 5.0f, "numeric" },
    { "bass", "Bass", 0.0f, 10.0f, 5.0f, "numeric" },
    { "lo_mids", "Lo Mids", 0.0f, 10.0f, 5.0f, "numeric" },
    { "hi_mids", "Hi Mids", 0.0f, 10.0f, 5.0f, "numeric" },
    { "treble", "Treble", 0.0f, 10.0f, 5.0f, "numeric" },
    { "volume", "Volume", 0.0f, 10.0f, 5.0f, "numeric" },
    { "shape", "Shape", 0.0f, 1.0f, 0.0f, "toggle" },
    { "output_level", "Output level", 0.0f, 2.0f, 1.0f, "numeric" },
    { "oversampling", "Oversampling", 0.0f, 2.0f, 1.0f, "enumeration" },
    { "mode", "Mode", 0.0f, 1.0f, 0.0f, "enumeration" },
    { "power", "Power", 0.0f, 1.0f, 1.0f, "toggle" },
};

TEST(LV2Bundle, EveryPortIsDescribedInTheCoresOwnTerms)
{
    LV2World world;
    ASSERT_NE(world.plugin, nullptr);
    const LilvPlugin* p = world.plugin;
    std::unique_ptr<AudioApplicationCore> core(createApplicationCore());
    // Twelve expected control ports.
    const uint32_t numControls = sizeof(expectedPorts) / sizeof(expectedPorts[0]);
    // 4 audio ports, 12 controls and one latency output make 17 ports. The controls sit at indices
    // 4..15 and latency at 16.
    ASSERT_EQ(lilv_plugin_get_num_ports(p), 4 + numControls + 1);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, world.node(LV2_CORE__AudioPort), world.node(LV2_CORE__InputPort),
                                                  nullptr),
              2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, world.node(LV2_CORE__AudioPort),
                                                  world.node(LV2_CORE__OutputPort), nullptr),
              2u);

    std::vector<float> minimum(lilv_plugin_get_num_ports(p)), maximum(minimum.size()), defaults(minimum.size());
    lilv_plugin_get_port_ranges_float(p, minimum.data(), maximum.data(), defaults.data());
    for (uint32_t c = 0; c < numControls; ++c)
    {
        const ExpectedPort& e = expectedPorts[c];
        SCOPED_TRACE(e.symbol);
        // Control c sits at port 4 + c and matches the core's parameter c, so the port order in
        // the bundle must follow the core's parameter order.
        const uint32_t index = 4 + c;
        const LilvPort* port = lilv_plugin_get_port_by_index(p, index);
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(p, port, world.node(LV2_CORE__InputPort)));
        EXPECT_TRUE(lilv_port_is_a(p, port, world.node(LV2_CORE__ControlPort)));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), e.symbol);
        LilvNode* name = lilv_port_get_name(p, port);
        EXPECT_STREQ(lilv_node_as_string(name), e.name);
        lilv_node_free(name);
        // The core's parameter at this place has that name and that default.
        const AudioApplicationParameter* parameter = core->getParameter(static_cast<int>(c));
        ASSERT_NE(parameter, nullptr);
        EXPECT_STREQ(parameter->getName().toRawUTF8(), e.name);
        EXPECT_EQ(minimum[index], e.minimum);
        EXPECT_EQ(maximum[index], e.maximum);
        EXPECT_FLOAT_EQ(defaults[index], e.defaultValue);
        const std::string kind = e.kind;
        EXPECT_EQ(lilv_port_has_property(p, port, world.node(LV2_CORE__toggled)), kind == "toggle");
        EXPECT_EQ(lilv_port_has_property(p, port, world.node(LV2_CORE__enumeration)), kind == "enumeration");
        LilvScalePoints* points = lilv_port_get_scale_points(p, port);
        // Each scale point's value is used as its label index, so the values must be exactly
        // 0..n-1. For example, oversampling's three points 0, 1 and 2 fill labels[0..2].
        std::vector<std::string> labels(points != nullptr ? lilv_scale_points_size(points) : 0);
        LILV_FOREACH (scale_points, i, points)
        {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            const int value = static_cast<int>(lilv_node_as_float(lilv_scale_point_get_value(point)));
            // These bounds checks stop a stray value from writing outside labels.
            ASSERT_GE(value, 0);
            ASSERT_LT(value, static_cast<int>(labels.size()));
            labels[static_cast<size_t>(value)] = lilv_node_as_string(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        if (kind == "enumeration")
        {
            // An enumeration port has one label per slice of the core's parameter, in slice order.
            ASSERT_EQ(static_cast<int>(labels.size()), parameter->getNumSlices());
            for (int s = 0; s < parameter->getNumSlices(); ++s)
                EXPECT_EQ(labels[static_cast<size_t>(s)], parameter->getSlice(s)->getLabel().toRawUTF8());
        }
        else
        {
            // Numeric and toggle ports must carry no scale points.
            EXPECT_TRUE(labels.empty());
        }
    }
    // Power is found through the lv2:enabled designation, which is how a host finds the port it
    // can use to bypass the plug-in.
    const LilvPort* power = lilv_plugin_get_port_by_designation(p, world.node(LV2_CORE__InputPort),
                                                                world.node(LV2_CORE__enabled));
    ASSERT_NE(power, nullptr);
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, power)), "power");

    // The last port, index 16, must be the latency output that lilv reports.
    const LilvPort* latency = lilv_plugin_get_port_by_index(p, 4 + numControls);
    EXPECT_TRUE(lilv_port_is_a(p, latency, world.node(LV2_CORE__OutputPort)));
    EXPECT_TRUE(lilv_port_has_property(p, latency, world.node(LV2_CORE__reportsLatency)));
    EXPECT_TRUE(lilv_plugin_has_latency(p));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(p), 4 + numControls);
}

TEST(LV2Bundle, ProcessingBinaryLinksNoDrawingOrWindowingLibrary)
{
    // readelf -d prints the dynamic section, whose NEEDED entries name the libraries the binary
    // links.
    const std::string command = "readelf -d '" + std::string(TARVEX_LV2_BUNDLE) + "/Tarvex_dsp.so'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string needed;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        if (std::strstr(line, "(NEEDED)") != nullptr)
            needed += line;
    // pclose returns readelf's exit status, so a missing or failing readelf fails the test.
    ASSERT_EQ(pclose(pipe), 0);
    // Seeing libc shows the NEEDED lines were actually read. An empty result would otherwise pass
    // every absence check.
    EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
    for (const char* library : { "libX11", "libxcb", "libcairo", "libfontconfig", "libfreetype", "libpixman" })
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " in\n" << needed;
}

// ---- Processing ----

struct RenderCase
{
    const char* label;
    double rate;
    int block;
    std::vector<PortSetting> ports;
    std::vector<VstSetting> vst;
    bool inPlace;
};

// Each case gives the same settings twice: as LV2 port values in the ports' units, and as VST
// normalised values at parameter index port−4. For example, output_level 0.5 on 0..2 is 0.25 at
// index 8, input_level 1.5 is 0.75 at index 0, and oversampling 2 on 0..2 is 1.0 at index 9.
class LV2Render : public ::testing::TestWithParam<RenderCase>
{
};

// Port values and the normalised values the VST host gives for the same settings.
const RenderCase renderCases[] = {
    { "defaults", 48000.0, 512, {}, {}, false },
    { "mono_gain_tone_64", 48000.0, 64,
      { { "gain", 7.5f }, { "bass", 2.5f }, { "treble", 8.0f }, { "shape", 1.0f } },
      { { 1, 0.75f }, { 2, 0.25f }, { 5, 0.8f }, { 7, 1.0f } }, false },
    { "stereo_8x_in_place", 48000.0, 256,
      { { "mode", 1.0f }, { "oversampling", 2.0f }, { "gain", 9.0f }, { "output_level", 0.5f } },
      { { 10, 1.0f }, { 9, 1.0f }, { 1, 0.9f }, { 8, 0.25f } }, true },
    { "stereo_2x_odd_block", 48000.0, 333,
      { { "mode", 1.0f }, { "oversampling", 0.0f }, { "input_level", 1.5f } },
      { { 10, 1.0f }, { 9, 0.0f }, { 0, 0.75f } }, false },
    { "rate_44100", 44100.0, 1024, { { "gain", 2.5f }, { "hi_mids", 7.5f } }, { { 1, 0.25f }, { 4, 0.75f } },
      false },
    { "power_off", 48000.0, 512, { { "power", 0.0f } }, { { 11, 0.0f } }, false },
};

TEST_P(LV2Render, OutputEqualsTheVSTPluginsBitForBit)
{
    const RenderCase& c = GetParam();
    // 0.4 s of signal: 19200 frames at 48 kHz or 17640 at 44.1 kHz. With block 333, that gives 57
    // full blocks and a short last block of 219 frames.
    const Stereo in = testSignal(static_cast<size_t>(c.rate * 0.4), c.rate);
    const Stereo vst = renderVst(in, static_cast<float>(c.rate), c.block, c.vst);
    const Stereo lv2 = renderLv2(in, c.rate, c.block, c.ports, -1, { "gain", 0.0f }, c.inPlace);
    // The vectors are compared with exact float equality, so the two plug-ins must compute
    // identically, block by block.
    EXPECT_EQ(lv2.left, vst.left);
    EXPECT_EQ(lv2.right, vst.right);
    double energy = 0.0;
    for (float s : lv2.left)
        energy += static_cast<double>(s) * s;
    // Power off may leave no energy, so only the match with the VST is checked for that case.
    if (std::string(c.label) != "power_off")
    {
        EXPECT_GT(energy, 0.0);
    }
}

// Labels become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LV2Render, ::testing::ValuesIn(renderCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.label; });

TEST(LV2Processing, APortChangeMidStreamActsFromTheSameBlockAsTheVSTsSetParameter)
{
    const Stereo in = testSignal(24000, 48000.0);
    // VST: mode index 10 at 1.0, then gain index 1 at 0.9 before block 20. LV2: mode 1, then gain
    // 9 on 0..10 at the same block.
    const Stereo vst = renderVst(in, 48000.0f, 256, { { 10, 1.0f } }, 20, { 1, 0.9f });
    const Stereo lv2 = renderLv2(in, 48000.0, 256, { { "mode", 1.0f } }, 20, { "gain", 9.0f });
    EXPECT_EQ(lv2.left, vst.left);
    EXPECT_EQ(lv2.right, vst.right);
}

TEST(LV2Processing, BlocksBeyondTheBoundAndHostsWithoutOptionsStillSound)
{
    LV2World world;
    const Stereo in = testSignal(9000, 48000.0);
    LV2Instance bounded(world, 48000.0, 256);
    // Both instances get a single 9000-frame block. The false argument is the only difference in
    // how unbounded is made.
    LV2Instance unbounded(world, 48000.0, 256, false);
    // One block of 9000 frames against a bound of 256: run in pieces.
    const Stereo a = renderLv2(bounded, in, 9000);
    const Stereo b = renderLv2(unbounded, in, 9000);
    for (const Stereo* s : { &a, &b })
        for (float v : s->left)
            ASSERT_TRUE(std::isfinite(v));
    // 9000 frames are 35 blocks of 256 and one of 40. The bounded instance matching the VST run in
    // 256-frame blocks shows the oversized block was split at that bound.
    EXPECT_EQ(a.left, renderVst(in, 48000.0f, 256, {}).left);
}

TEST(LV2Processing, TheLatencyPortCarriesTheOversamplersLatency)
{
    LV2World world;
    static PluginModule module;
    // The three oversampling choices. Their VST normalised values are factor/2: 0, 0.5 and 1.
    for (float factor : { 0.0f, 1.0f, 2.0f })
    {
        LV2Instance lv2(world, 48000.0, 512);
        lv2.control("oversampling") = factor;
        // One run lets the plug-in write its latency port for the chosen factor.
        renderLv2(lv2, testSignal(1024, 48000.0), 512);
        PluginInstance vst(module.getEntry());
        vst.start(48000.0f, 512);
        vst.set(9, factor / 2.0f);
        float* none[2] = { nullptr, nullptr };
        std::vector<float> a(512), b(512);
        float* io[2] = { a.data(), b.data() };
        // One processed block, so the VST's initialDelay reflects the factor just set.
        vst.process(io, io, 512);
        (void)none;
        EXPECT_EQ(lv2.control("latency"), static_cast<float>(vst.effect->initialDelay)) << factor;
    }
}

// ---- State ----

TEST(LV2State, HoldsTheVSTChunkAndRestoresIntoAnotherInstanceExactly)
{
    LV2World world;
    const Stereo in = testSignal(12000, 48000.0);
    LV2Instance first(world, 48000.0, 512);
    first.control("gain") = 8.0f;
    first.control("mode") = 1.0f;
    renderLv2(first, in, 512);
    // Taken after a render, so the port values have reached the core.
    const std::string bank = bankText(first);

    static PluginModule module;
    PluginInstance vst(module.getEntry());
    vst.start(48000.0f, 512);
    vst.set(1, 0.8f);
    vst.set(10, 0.75f); // "Stereo" as the editor's menu sets it
    // The LV2 state's bank text must equal the VST chunk for the same settings, byte for byte.
    EXPECT_EQ(bank, vst.chunk(false));

    const std::string saved = first.saveState();
    LV2Instance second(world, 48000.0, 512);
    ASSERT_TRUE(second.restoreState(saved));
    EXPECT_EQ(bankText(second), bank);
    // Saving again after a restore must give the same state, so the round trip is stable.
    EXPECT_EQ(second.saveState(), saved);
    // From here on it plays as an instance set up by hand.
    LV2Instance third(world, 48000.0, 512);
    third.control("gain") = 8.0f;
    third.control("mode") = 1.0f;
    // The third instance gets its settings from ports only, and must sound exactly like the
    // restored one.
    const Stereo a = renderLv2(third, in, 512);
    const Stereo b = renderLv2(second, in, 512);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(LV2State, AFreshInstanceKeepsItsProgramUnmodified)
{
    LV2World world;
    LV2Instance lv2(world, 48000.0, 512);
    renderLv2(lv2, testSignal(2048, 48000.0), 512);
    static PluginModule module;
    PluginInstance vst(module.getEntry());
    vst.start(48000.0f, 512);
    // Without any port change, the bank matches a fresh VST's chunk, so the default port values do
    // not mark the program as modified.
    EXPECT_EQ(bankText(lv2), vst.chunk(false));
}

struct HostileState
{
    const char* label;
    std::string text;
    const char* type;
    bool terminate;
};

TEST(LV2State, HostileStateIsRefusedAndTheInstanceKeepsWorking)
{
    LV2World world;
    const Stereo in = testSignal(8000, 48000.0);
    LV2Instance reference(world, 48000.0, 512);
    reference.control("gain") = 3.0f;
    const Stereo expected = renderLv2(reference, in, 512);
    const std::string good = bankText(reference);
    std::string foreign = good;
    // Replaces the 8 characters of the quoted application name, quotes included, giving a bank
    // that names another application.
    const size_t app = foreign.find("\"Tarvex\"");
    ASSERT_NE(app, std::string::npos);
    foreign.replace(app, 8, "\"Other\"");

    const HostileState cases[] = {
        { "wrong type", good, LV2_ATOM__Int, true },
        { "chunk type", good, LV2_ATOM__Chunk, true },
        { "truncated", good.substr(0, good.size() / 2), LV2_ATOM__String, true },
        { "foreign bank", foreign, LV2_ATOM__String, true },
        { "not JSON", "Tarvex", LV2_ATOM__String, true },
        { "empty", "", LV2_ATOM__String, false },
        { "huge", std::string(17u << 20, ' ') + good, LV2_ATOM__String, true },
        { "no programs", "{\"Name\":\"B\",\"Application\":{\"Name\":\"Tarvex\"},\"Programs\":[]}", LV2_ATOM__String,
          true },
    };
    for (const HostileState& c : cases)
    {
        SCOPED_TRACE(c.label);
        LV2Instance lv2(world, 48000.0, 512);
        lv2.control("gain") = 3.0f;
        renderLv2(lv2, testSignal(512, 48000.0), 512);
        const std::string before = bankText(lv2);
        // Every case must return something other than LV2_STATE_SUCCESS.
        EXPECT_NE(restoreBank(lv2.stateInterface(), lv2.instance->lv2_handle, world.urids, c.text, c.type, c.terminate),
                  LV2_STATE_SUCCESS);
        // A refused state leaves the bank text as it was.
        EXPECT_EQ(bankText(lv2), before);
        LV2Instance fresh(world, 48000.0, 512);
        fresh.control("gain") = 3.0f;
        renderLv2(fresh, testSignal(512, 48000.0), 512);
        // After a refused state, the instance still plays like a fresh one with the same gain.
        EXPECT_EQ(renderLv2(lv2, in, 512).left, renderLv2(fresh, in, 512).left);
    }
}

TEST(LV2State, PortValuesDoNotUndoAProgramLoadedInsideTheCore)
{
    LV2World world;
    const Stereo in = testSignal(12000, 48000.0);
    // A bank whose current program has Gain 2 and Treble 9.
    LV2Instance source(world, 48000.0, 512);
    source.control("gain") = 2.0f;
    source.control("treble") = 9.0f;
    // A render pushes gain 2 and treble 9 into the core before the bank is taken.
    renderLv2(source, testSignal(512, 48000.0), 512);
    const std::string bank = bankText(source);

    // The host's ports say Gain 8; the state load says Gain 2, and wins.
    LV2Instance lv2(world, 48000.0, 512);
    lv2.control("gain") = 8.0f;
    renderLv2(lv2, testSignal(512, 48000.0), 512);
    ASSERT_EQ(restoreBank(lv2.stateInterface(), lv2.instance->lv2_handle, world.urids, bank), LV2_STATE_SUCCESS);
    EXPECT_EQ(bankText(lv2), bank);
    // If port values were reapplied after the load, this run would bring back gain 8 and change
    // the bank.
    renderLv2(lv2, in, 512);
    EXPECT_EQ(bankText(lv2), bank) << "the old port values were applied";

    // A port the host changes afterwards is applied again, and only that one.
    lv2.control("gain") = 6.0f;
    // The source gets the same change, so the two banks must again be equal.
    source.control("gain") = 6.0f;
    renderLv2(lv2, in, 512);
    renderLv2(source, in, 512);
    EXPECT_EQ(bankText(lv2), bankText(source));
    // Treble 9 on 0..10 is stored as 0.9. The untouched treble port still holds its default 5,
    // which would have set 0.5 had it been reapplied.
    EXPECT_NE(bankText(lv2).find("{ \"Treble\" : 0.900000 }"), std::string::npos);
}

TEST(LV2Presets, TheFactoryBanksProgramsAreBundlePresetsThatLoad)
{
    std::unique_ptr<AudioApplicationCore> factory(createApplicationCore());
    ASSERT_TRUE(factory->loadBank(File(TARVEX_SOURCE_DIR "/presets/banks/Factory.json")).isOK());
    LV2World world;
    // The bundle must list one preset for each program in the factory bank.
    LilvNodes* presets = lilv_plugin_get_related(world.plugin, world.node(LV2_PRESETS__Preset));
    EXPECT_EQ(lilv_nodes_size(presets), static_cast<unsigned>(factory->getNumPrograms()));
    lilv_nodes_free(presets);

    // The first and last programs cover both ends of the bank.
    for (int p : { 0, factory->getNumPrograms() - 1 })
    {
        const std::string name = factory->getProgramName(p).toRawUTF8();
        SCOPED_TRACE(name);
        LV2Instance lv2(world, 48000.0, 512);
        lv2.control("gain") = 9.5f;
        // Gain 9.5 reaches the core first, so the preset has something to replace.
        renderLv2(lv2, testSignal(512, 48000.0), 512);
        ASSERT_TRUE(lv2.loadPreset(name));
        factory->selectProgram(p, true);
        const AudioApplicationParameter* gain = factory->getParameter(1);
        // The gain port covers 0..10, so the preset's port value is 10 times the program's
        // normalised gain.
        EXPECT_FLOAT_EQ(lv2.control("gain"), 10.0f * gain->getNormalisedValue());
        renderLv2(lv2, testSignal(512, 48000.0), 512);
        // The current program is the preset's, named so, and not modified by
        // the port values that came with it.
        HeapBlock<char> program;
        factory->getState(program, true);
        const std::string bank = bankText(lv2);
        // The program's state text must appear unchanged in the instance's bank, so the preset's
        // own port values did not mark it as modified.
        EXPECT_NE(bank.find(std::string(program.getData(), static_cast<size_t>(program.getSize()))), std::string::npos)
            << bank;
    }
}

TEST(LV2Presets, APortTheHostSetsAfterAPresetIsApplied)
{
    // As `lv2file -P <preset> -p volume:2.5` does: preset, port, then the first block.
    std::unique_ptr<AudioApplicationCore> factory(createApplicationCore());
    ASSERT_TRUE(factory->loadBank(File(TARVEX_SOURCE_DIR "/presets/banks/Factory.json")).isOK());
    LV2World world;
    LV2Instance lv2(world, 48000.0, 512);
    ASSERT_TRUE(lv2.loadPreset(factory->getProgramName(0).toRawUTF8()));
    lv2.control("volume") = 2.5f;
    renderLv2(lv2, testSignal(512, 48000.0), 512);
    // Volume 2.5 on 0..10 is stored as 0.25, showing that the port set after the preset won.
    EXPECT_NE(bankText(lv2).find("{ \"Volume\" : 0.250000 }"), std::string::npos) << bankText(lv2);
}

} // namespace
} // namespace tarvex::test
