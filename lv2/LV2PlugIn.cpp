/*
 * Adapts one application core to the LV2 plug-in calls. The constructor reads the host's URID map
 * and block-size options, seeds the taken port values from the core's current settings, and fills
 * the bridge whose address is the handle. run() first hands changed control ports to the core and
 * writes the latency, then processes audio in pieces no larger than blockSize. Save and restore
 * move the core's state text through the state extension, and a restore raises rebaseOnPorts so
 * the next run() adopts the ports' values without sending them. HostHandler forwards the core's
 * edit gestures to whatever EditSink the UI has put in the bridge.
 */
#include "lv2/LV2PlugIn.h"

#include "core/HeapBlock.h"
#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationParameter.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvex {

namespace {

// Walks the host's null-terminated feature array for the entry whose URI matches exactly; a null
// array, an entry with a null URI or no match gives null.
const LV2_Feature* findFeature(const LV2_Feature* const* features, const char* uri)
{
    if (features == nullptr)
        return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}

// Block sizes beyond this are not taken from a host, whatever it says.
constexpr int32_t largestBlockSize = 1 << 16;

} // namespace

// ---- Host handler ----

void LV2PlugIn::HostHandler::beginEdit(int parameterIndex)
{
    // With no UI open the sink is null and the gesture is dropped; the acquire load pairs with the
    // UI setting the sink, so a sink seen here is fully built.
    if (LV2InstanceBridge::EditSink* sink = bridge.editSink.load(std::memory_order_acquire))
        sink->beginEdit(parameterIndex);
}

void LV2PlugIn::HostHandler::automate(int parameterIndex, float value)
{
    // The index is the core's parameter index and the value the core's normalised value, both
    // passed on unchanged.
    if (LV2InstanceBridge::EditSink* sink = bridge.editSink.load(std::memory_order_acquire))
        sink->automate(parameterIndex, value);
}

void LV2PlugIn::HostHandler::endEdit(int parameterIndex)
{
    if (LV2InstanceBridge::EditSink* sink = bridge.editSink.load(std::memory_order_acquire))
        sink->endEdit(parameterIndex);
}

// ---- Plug-in ----

LV2PlugIn::LV2PlugIn(ScopedPointer<AudioApplicationCore>& ownedCore, const std::string& pluginURI,
                     double sampleRate, const LV2_Feature* const* features)
    : core(ownedCore.release()),
      portMap(*core),
      hostHandler(bridge),
      bankKey(pluginURI + bankKeySuffix),
      programKey(pluginURI + programKeySuffix),
      controlPorts(new const float*[static_cast<size_t>(portMap.getNumControls())]()),
      portValuesTaken(new std::atomic<float>[static_cast<size_t>(portMap.getNumControls())])
{
    // Runs first because setBlockSize below needs the size from the host's options, and save and
    // restore need the map it keeps.
    readFeatures(features);
    // What the core holds is the baseline: ports that show the same settings
    // change nothing, so a fresh instance keeps its program unmodified.
    for (int c = 0; c < portMap.getNumControls(); ++c)
    {
        // Seeds each control with the port value the core's current setting shows, so
        // takePortValues acts only on ports that differ from what the core already holds.
        const float normalised = core->getParameter(portMap.getControl(c).coreIndex)->getNormalisedValue();
        portValuesTaken[c].store(portMap.toPortValue(c, normalised), std::memory_order_relaxed);
    }
    // The bridge is the handle, so it must carry the core, this object and the taken values for
    // fromHandle and an open UI.
    bridge.core = core.get();
    bridge.owner = this;
    bridge.portValuesTaken = portValuesTaken.get();
    bridge.numControls = portMap.getNumControls();

    core->setSampleRate(static_cast<float>(sampleRate));
    core->setBlockSize(blockSize);
    // From here the core's gestures go through hostHandler to the bridge's sink; hostHandler can
    // hold the bridge because the bridge is the first member and is built before it.
    core->setHostHandler(&hostHandler);
}

LV2PlugIn::~LV2PlugIn()
{
    // Detached first because hostHandler is destroyed before the core, and the cleared magic makes
    // LV2InstanceBridge::from refuse this handle from now on.
    core->setHostHandler(nullptr);
    bridge.magic = 0;
}

LV2PlugIn& LV2PlugIn::fromHandle(LV2_Handle handle)
{
    // The handle is the bridge's address, as getHandle gives it, and the bridge's owner points
    // back to the plug-in.
    return *static_cast<LV2PlugIn*>(static_cast<LV2InstanceBridge*>(handle)->owner);
}

void LV2PlugIn::readFeatures(const LV2_Feature* const* features)
{
    // Without a usable URID map nothing else can be read: map stays null, save and restore answer
    // LV2_STATE_ERR_NO_FEATURE, and the block size keeps its default.
    if (const LV2_Feature* f = findFeature(features, LV2_URID__map))
        map = static_cast<LV2_URID_Map*>(f->data);
    if (map == nullptr || map->map == nullptr)
    {
        map = nullptr;
        return;
    }
    atomString = map->map(map->handle, LV2_ATOM__String);
    const LV2_Feature* f = findFeature(features, LV2_OPTIONS__options);
    if (f == nullptr || f->data == nullptr)
        return;
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominalBlock = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
    // E.g. a maxBlockLength of 8192 gives 8192, and 200000 is held at 65536; with only a
    // nominalBlockLength, 1024 keeps the default 4096 while 8192 is taken.
    int32_t maximum = 0, nominal = 0;
    // The options array ends with an entry whose key is zero and value null; only 32-bit atom:Int
    // entries are read, and all others are skipped.
    for (auto* o = static_cast<const LV2_Options_Option*>(f->data); o->key != 0 || o->value != nullptr; ++o)
    {
        if (o->type != atomInt || o->size != sizeof(int32_t) || o->value == nullptr)
            continue;
        const int32_t value = *static_cast<const int32_t*>(o->value);
        if (o->key == maxBlock)
            maximum = value;
        else if (o->key == nominalBlock)
            nominal = value;
    }
    // The bound when there is one; a nominal size is only a hint, so the
    // default stays when it is smaller (run() cuts larger blocks anyway).
    if (maximum > 0)
        blockSize = std::min(maximum, largestBlockSize);
    else if (nominal > defaultBlockSize)
        blockSize = std::min(nominal, largestBlockSize);
}

// Port indexes follow LV2PortMap's order: audio inputs, audio outputs, control inputs, then
// latency. An index past the latency port matches no branch and is ignored, and null data is
// stored, which run() reads as not connected.
void LV2PlugIn::connectPort(uint32_t port, void* data)
{
    if (port < LV2PortMap::firstAudioOutput)
        audioIn[port] = static_cast<const float*>(data);
    else if (port < LV2PortMap::firstControl)
        audioOut[port - LV2PortMap::firstAudioOutput] = static_cast<float*>(data);
    else if (port == portMap.getLatencyPort())
        latencyPort = static_cast<float*>(data);
    else if (const int control = portMap.controlOfPort(port); control >= 0)
        controlPorts[control] = static_cast<const float*>(data);
}

void LV2PlugIn::activate()
{
    core->resume();
}

void LV2PlugIn::deactivate()
{
    core->suspend();
}

void LV2PlugIn::takePortValues()
{
    // The flag is consumed once per block; when a restore has set it, each changed port only
    // updates its taken value, so the restored state is not overwritten by the ports.
    const bool rebase = rebaseOnPorts.exchange(false, std::memory_order_acq_rel);
    for (int c = 0; c < portMap.getNumControls(); ++c)
    {
        if (controlPorts[c] == nullptr)
            continue;
        const float value = *controlPorts[c];
        // Only a port whose value differs exactly from the one last taken is looked at; NaN is
        // skipped and not recorded.
        if (std::isnan(value) || value == portValuesTaken[c].load(std::memory_order_relaxed))
            continue;
        const LV2PortMap::Control& control = portMap.getControl(c);
        // E.g. if the core shows 0.5 on a 0..1 control, a port value of 0.500004 is the same
        // setting and only becomes the new taken value.
        if (!rebase && !portMap.sameSetting(c, value, portMap.toPortValue(c, control.parameter->getNormalisedValue())))
            core->setParameterValueFromHost(control.coreIndex, portMap.toNormalised(c, value));
        // Published after the core has the value, so that a UI which sees it
        // finds the core already there.
        portValuesTaken[c].store(value, std::memory_order_release);
    }
}

void LV2PlugIn::run(uint32_t frames)
{
    // Ports are taken before processing so this block already hears them, and the latency is
    // reported on every block.
    takePortValues();
    if (latencyPort != nullptr)
        *latencyPort = static_cast<float>(core->getLatency());
    // Any unconnected audio port skips processing for the whole block, after the control ports
    // have still been taken.
    for (uint32_t port = 0; port < LV2PortMap::numAudioInputs; ++port)
        if (audioIn[port] == nullptr || audioOut[port] == nullptr)
            return;
    // E.g. 10000 frames with blockSize 4096 run as 4096, 4096 and 1808, with each channel pointer
    // advanced by the frames already done.
    for (uint32_t done = 0; done < frames;)
    {
        const uint32_t n = std::min(frames - done, static_cast<uint32_t>(blockSize));
        float* inputs[LV2PortMap::numAudioInputs];
        float* outputs[LV2PortMap::numAudioOutputs];
        for (uint32_t ch = 0; ch < LV2PortMap::numAudioInputs; ++ch)
            inputs[ch] = const_cast<float*>(audioIn[ch]) + done;
        for (uint32_t ch = 0; ch < LV2PortMap::numAudioOutputs; ++ch)
            outputs[ch] = audioOut[ch] + done;
        core->process(inputs, outputs, LV2PortMap::numAudioInputs, LV2PortMap::numAudioOutputs,
                      static_cast<int>(n));
        done += n;
    }
}

LV2_State_Status LV2PlugIn::save(LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t)
{
    if (map == nullptr || store == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    HeapBlock<char> text;
    // The whole bank text goes under bankKey as atom:String, and the stored size counts the
    // terminating zero, so 10 bytes of text store 11.
    core->getState(text, false);
    // An atom:String carries its terminating zero.
    std::string value(text.getData() != nullptr ? text.getData() : "", static_cast<size_t>(text.getSize()));
    return store(handle, map->map(map->handle, bankKey.c_str()), value.c_str(), value.size() + 1, atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status LV2PlugIn::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t)
{
    if (map == nullptr || retrieve == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    // The bank key is tried first; a state holding only the program key (factory presets) is
    // loaded as one program, which setState learns from its second argument.
    bool wholeBank = true;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(handle, map->map(map->handle, bankKey.c_str()), &size, &type, &flags);
    if (data == nullptr)
    {
        wholeBank = false;
        data = retrieve(handle, map->map(map->handle, programKey.c_str()), &size, &type, &flags);
    }
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;
    // The size counts the terminator, so 0 is refused, and anything above 16 MiB is not parsed.
    if (size == 0 || size > maxStateBytes)
        return LV2_STATE_ERR_UNKNOWN;
    // Copies up to the first zero within size, so a value without its terminator is cut at size
    // and not read past it.
    const size_t length = strnlen(static_cast<const char*>(data), size);
    HeapBlock<char> bytes(static_cast<int64_t>(length));
    if (length > 0 && bytes.getData() == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    if (length > 0)
        std::memcpy(bytes.getData(), data, length);
    if (!core->setState(bytes, !wholeBank).isOK())
        return LV2_STATE_ERR_UNKNOWN;
    // Raised only after the core has the new state, so the next run() takes the ports' current
    // values as its baseline instead of sending them.
    rebaseOnPorts.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

namespace {

// The state callbacks reach the plug-in through the handle like the other entry points; the flags
// are passed on and the features ignored.
LV2_State_Status saveState(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                           uint32_t flags, const LV2_Feature* const*)
{
    return LV2PlugIn::fromHandle(instance).save(store, handle, flags);
}

LV2_State_Status restoreState(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              uint32_t flags, const LV2_Feature* const*)
{
    return LV2PlugIn::fromHandle(instance).restore(retrieve, handle, flags);
}

const LV2_State_Interface stateInterface = { saveState, restoreState };

} // namespace

// Only the state interface is offered; any other URI, or null, gives null.
const void* LV2PlugIn::extensionData(const char* uri)
{
    if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0)
        return &stateInterface;
    return nullptr;
}

} // namespace tarvex
