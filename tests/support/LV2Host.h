/*
 * Loads a plug-in bundle into a lilv world and runs one instance of it the way a host would.
 * LV2World owns the world, the plug-in found in it, the URID table and every node it hands out.
 * LV2Instance keeps the world by reference, so the world must outlive each instance. An instance
 * is created with URID map and unmap and, by default, the maxBlockLength option; its control ports
 * are tied to values at the bundle's defaults, and it is activated in the constructor. process
 * feeds audio through it in blocks, while saveState, restoreState and loadPreset move port values
 * and plug-in state through lilv's state API.
 */
#pragma once

// A small LV2 host on lilv, as Linux hosts are built: the bundle is found by
// its folder, the plug-in by its URI, and instances are driven through their
// ports, the state extension and presets only.

#include "tests/support/LV2State.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvex::test {

// The world with the bundle loaded, and the plug-in found in it.
class LV2World {
public:
    // lilv needs the bundle folder's file URI to end in a slash, so one is appended when missing.
    // When the URI is not in the bundle, plugin stays null and LV2Instance's constructor throws.
    explicit LV2World(const std::string& bundleDir = TARVEX_LV2_BUNDLE, const char* uri = "urn:corvanerudu:tarvex")
        : world(lilv_world_new())
    {
        std::string dir = bundleDir;
        if (dir.back() != '/')
            dir += '/';
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, dir.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* pluginUri = lilv_new_uri(world, uri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
        lilv_node_free(pluginUri);
        // Each preset related to the plug-in has its resource loaded, so that its label and state
        // are in the world when loadPreset looks for them.
        if (plugin != nullptr) {
            LilvNodes* presets = lilv_plugin_get_related(plugin, node(LV2_PRESETS__Preset));
            LILV_FOREACH (nodes, i, presets)
                lilv_world_load_resource(world, lilv_nodes_get(presets, i));
            lilv_nodes_free(presets);
        }
    }
    // Nodes are freed before the world that made them.
    ~LV2World()
    {
        for (LilvNode* n : nodes)
            lilv_node_free(n);
        lilv_world_free(world);
    }
    // Copying is deleted because the destructor frees the world and every node; two copies would
    // free them twice.
    LV2World(const LV2World&) = delete;
    LV2World& operator=(const LV2World&) = delete;

    // A node owned by the world object.
    const LilvNode* node(const char* uri)
    {
        // Each call makes a new node, even for a URI asked for before. The list only grows until
        // the world is destroyed.
        nodes.push_back(lilv_new_uri(world, uri));
        return nodes.back();
    }

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    UridTable urids;

private:
    std::vector<LilvNode*> nodes;
};

// One instance, activated, with its own audio buffers and control values.
class LV2Instance {
public:
    LV2Instance(LV2World& world, double rate, int32_t maxBlock, bool withOptions = true) : world(world), rate(rate)
    {
        const LilvPlugin* p = world.plugin;
        if (p == nullptr)
            throw std::runtime_error("plug-in not found");
        // blockLength is a member rather than a local because options[0] points at it after the
        // constructor returns. options[1] is the all-zero entry that ends the options list.
        blockLength = maxBlock;
        LV2_URID intType = world.urids.map(LV2_ATOM__Int);
        options[0] = { LV2_OPTIONS_INSTANCE, 0, world.urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                       intType, &blockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        mapFeature = { LV2_URID__map, &world.urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &world.urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options };
        // The feature list ends in nullptr. withOptions false leaves out the options feature, so a
        // test can instantiate without maxBlockLength.
        features = { &mapFeature, &unmapFeature };
        if (withOptions)
            features.push_back(&optionsFeature);
        features.push_back(nullptr);
        instance = lilv_plugin_instantiate(p, rate, features.data());
        if (instance == nullptr)
            throw std::runtime_error("instantiation failed");
        // values is sized once to the port count and is never resized afterwards, so the pointers
        // handed to connect_port stay valid. Only control ports are connected here; audio ports
        // are connected on each block in process.
        const uint32_t n = lilv_plugin_get_num_ports(p);
        values.assign(n, 0.0f);
        std::vector<float> defaults(n, 0.0f);
        lilv_plugin_get_port_ranges_float(p, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < n; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
            const char* symbol = lilv_node_as_string(lilv_port_get_symbol(p, port));
            // Each symbol maps to its port index, for port() and the state callbacks.
            symbols[symbol] = i;
            if (lilv_port_is_a(p, port, world.node(LV2_CORE__ControlPort))) {
                values[i] = defaults[i];
                lilv_instance_connect_port(instance, i, &values[i]);
            }
        }
        // Activated here and deactivated in the destructor, so an instance runs for its whole
        // lifetime.
        lilv_instance_activate(instance);
    }
    ~LV2Instance()
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    LV2Instance(const LV2Instance&) = delete;
    LV2Instance& operator=(const LV2Instance&) = delete;

    uint32_t port(const std::string& symbol) const
    {
        auto found = symbols.find(symbol);
        // An unknown symbol throws instead of returning an index.
        if (found == symbols.end())
            throw std::runtime_error("no port " + symbol);
        return found->second;
    }
    // A reference into values, so a write through it is what the plug-in reads on its next run.
    float& control(const std::string& symbol) { return values[port(symbol)]; }

    // Runs `frames` samples of both channels in blocks of `block` (in place
    // when asked), as a host would.
    void process(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
                 std::vector<float>& outR, int block, bool inPlace = false)
    {
        // The frame count comes from inL alone; inR must be at least as long. Both outputs are
        // resized and zeroed first.
        const size_t frames = inL.size();
        outL.assign(frames, 0.0f);
        outR.assign(frames, 0.0f);
        std::vector<float> a(static_cast<size_t>(block)), b(static_cast<size_t>(block));
        std::vector<float> c(static_cast<size_t>(block)), d(static_cast<size_t>(block));
        // The input is cut into blocks of at most block frames. For example, 1000 frames with
        // block 256 run as 256, 256, 256 and 232.
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min(frames - done, static_cast<size_t>(block));
            std::copy_n(inL.begin() + static_cast<long>(done), n, a.begin());
            std::copy_n(inR.begin() + static_cast<long>(done), n, b.begin());
            // In place, each output port gets its own input buffer. Ports 0 and 1 are the inputs
            // and 2 and 3 the outputs, reconnected for every block.
            float* outs[2] = { inPlace ? a.data() : c.data(), inPlace ? b.data() : d.data() };
            lilv_instance_connect_port(instance, 0, a.data());
            lilv_instance_connect_port(instance, 1, b.data());
            lilv_instance_connect_port(instance, 2, outs[0]);
            lilv_instance_connect_port(instance, 3, outs[1]);
            lilv_instance_run(instance, static_cast<uint32_t>(n));
            std::copy_n(outs[0], n, outL.begin() + static_cast<long>(done));
            std::copy_n(outs[1], n, outR.begin() + static_cast<long>(done));
            done += n;
        }
    }

    // The instance's state as Turtle text, as a host saves it in a project.
    std::string saveState()
    {
        // portValue supplies each port's value, and the state is flagged POD and portable.
        LilvState* state = lilv_state_new_from_instance(world.plugin, instance, &world.urids.mapFeature, nullptr,
                                                        nullptr, nullptr, nullptr, &LV2Instance::portValue, this,
                                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        char* text = lilv_state_to_string(world.world, &world.urids.mapFeature, &world.urids.unmapFeature, state,
                                          "urn:test:state", nullptr);
        // A null text from lilv gives an empty string.
        std::string out = text != nullptr ? text : "";
        lilv_free(text);
        lilv_state_free(state);
        return out;
    }

    // Restores Turtle state text (port values and the plug-in's state); false
    // when the text does not parse.
    bool restoreState(const std::string& text)
    {
        // Text that does not parse gives null and false. Port values come back through
        // setPortValue, and the plug-in's own state through lilv_state_restore.
        LilvState* state = lilv_state_new_from_string(world.world, &world.urids.mapFeature, text.c_str());
        if (state == nullptr)
            return false;
        lilv_state_restore(state, instance, &LV2Instance::setPortValue, this, 0, nullptr);
        lilv_state_free(state);
        return true;
    }

    // Loads one of the bundle's presets by its label.
    bool loadPreset(const std::string& label)
    {
        // found is true only when a preset with a matching label yields a state. The first label
        // match ends the search even when its state cannot be made.
        LilvNodes* presets = lilv_plugin_get_related(world.plugin, world.node(LV2_PRESETS__Preset));
        bool found = false;
        LILV_FOREACH (nodes, i, presets) {
            const LilvNode* preset = lilv_nodes_get(presets, i);
            LilvNodes* labels = lilv_world_find_nodes(world.world, preset, world.node(LILV_NS_RDFS "label"), nullptr);
            // Only a preset's first rdfs:label is compared.
            const bool match = labels != nullptr && lilv_nodes_size(labels) > 0
                && label == lilv_node_as_string(lilv_nodes_get_first(labels));
            lilv_nodes_free(labels);
            if (!match)
                continue;
            LilvState* state = lilv_state_new_from_world(world.world, &world.urids.mapFeature, preset);
            if (state != nullptr) {
                lilv_state_restore(state, instance, &LV2Instance::setPortValue, this, 0, nullptr);
                lilv_state_free(state);
                found = true;
            }
            break;
        }
        lilv_nodes_free(presets);
        return found;
    }

    // The plug-in's state interface, for calls a host would never make.
    const LV2_State_Interface* stateInterface() const
    {
        // The plug-in's extension_data answer for the state interface, cast to its type.
        return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }

    LilvInstance* instance = nullptr;
    std::vector<float> values;

private:
    // Reports each port as one atom:Float holding its current value. port() throws for a symbol
    // the plug-in lacks.
    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto* me = static_cast<LV2Instance*>(self);
        *size = sizeof(float);
        *type = me->world.urids.map(LV2_ATOM__Float);
        return &me->values[me->port(symbol)];
    }
    // A value that is not a single atom:Float is ignored, and the port keeps its old value.
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto* me = static_cast<LV2Instance*>(self);
        if (size == sizeof(float) && type == me->world.urids.map(LV2_ATOM__Float))
            me->values[me->port(symbol)] = *static_cast<const float*>(value);
    }

    // Borrowed, so the world must outlive this instance.
    LV2World& world;
    double rate;
    int32_t blockLength;
    LV2_Options_Option options[2];
    LV2_Feature mapFeature, unmapFeature, optionsFeature;
    // Points at the feature members above; copying is deleted so these pointers never refer to
    // another object.
    std::vector<const LV2_Feature*> features;
    std::map<std::string, uint32_t> symbols;
};

} // namespace tarvex::test
