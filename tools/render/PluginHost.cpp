/*
 * Loads a VST 2.4 plug-in module with dlopen, creates its effect through the module's entry point,
 * and wraps the dispatcher calls the tool needs: setup, parameter texts, programs, bank chunks and
 * processing. The file-level activeHost pointer links the single static host callback to the live
 * PluginHost. The callback answers the plug-in's time, rate and block-size queries from that
 * host's VstTimeInfo. Each process call advances this transport by the frames processed, so the
 * plug-in sees a song position moving at 120 BPM. The destructor stops processing if it is
 * running, closes the effect, then unloads the module.
 */
#include "tools/render/PluginHost.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace tarvex {

namespace {

using PluginEntry = AEffect* (*)(audioMasterCallback);

PluginHost* activeHost = nullptr;

constexpr double kTempo = 120.0;

// Copies at most capacity - 1 bytes and terminates the result, since strncpy leaves a text that is
// too long unterminated; a null ptr is ignored.
void copyText(void* ptr, const char* text, std::size_t capacity)
{
    if (!ptr)
        return;
    std::strncpy(static_cast<char*>(ptr), text, capacity - 1);
    static_cast<char*>(ptr)[capacity - 1] = '\0';
}

} // namespace

PluginHost::PluginHost(const std::string& path)
{
    // Refused before loading, because the callback can find its host only through activeHost.
    if (activeHost)
        throw ToolError("only one plug-in can be hosted at a time");
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        throw ToolError("cannot load plug-in \"" + path + "\": " + (reason ? reason : "unknown reason"));
    }
    // VSTPluginMain is tried first, then the older "main" entry point.
    auto entry = reinterpret_cast<PluginEntry>(dlsym(module, "VSTPluginMain"));
    if (!entry)
        entry = reinterpret_cast<PluginEntry>(dlsym(module, "main"));
    if (!entry) {
        dlclose(module);
        throw ToolError("\"" + path + "\" is not a VST 2.4 plug-in (no VSTPluginMain)");
    }
    // Set before the entry call, so callbacks made while the plug-in is created already reach this
    // host, with its default time info.
    activeHost = this;
    effect = entry(&hostCallback);
    // The magic number rejects an object that is not an effect. On failure activeHost is cleared
    // and the module unloaded, so a later host can be created.
    if (!effect || effect->magic != kEffectMagic || !effect->dispatcher) {
        effect = nullptr;
        activeHost = nullptr;
        dlclose(module);
        throw ToolError("the plug-in \"" + path + "\" did not start");
    }
    // One flag per parameter, set once the properties call has supplied a full name; a negative
    // count gives an empty vector.
    fullNames.assign(static_cast<std::size_t>(effect->numParams > 0 ? effect->numParams : 0), false);
}

PluginHost::~PluginHost()
{
    if (running)
        stop();
    call(effClose);
    effect = nullptr;
    activeHost = nullptr;
    dlclose(module);
}

void PluginHost::open(double sampleRate, int frames)
{
    blockSize = frames;
    // The transport starts at sample 0, marked as playing in 4/4 with valid tempo, position, bar
    // and signature.
    timeInfo = VstTimeInfo{};
    timeInfo.sampleRate = sampleRate;
    timeInfo.tempo = kTempo;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    call(effOpen);
    // The sample rate travels in the float argument and the block size in the value argument.
    call(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    call(effSetBlockSize, 0, frames);
}

void PluginHost::start()
{
    call(effMainsChanged, 0, 1);
    call(effStartProcess);
    running = true;
}

void PluginHost::stop()
{
    call(effStopProcess);
    call(effMainsChanged, 0, 0);
    running = false;
}

std::string PluginHost::parameterName(int index)
{
    VstParameterProperties properties;
    std::memset(&properties, 0, sizeof properties);
    // The properties are zeroed, so a plug-in that answers 1 but writes nothing leaves an empty
    // label and falls back to the name call. The label is terminated in case the plug-in filled
    // all of it.
    if (call(effGetParameterProperties, index, 0, &properties) == 1) {
        properties.label[sizeof properties.label - 1] = '\0';
        if (properties.label[0]) {
            fullNames[static_cast<std::size_t>(index)] = true;
            return properties.label;
        }
    }
    return text(effGetParamName, index);
}

bool PluginHost::nameMayBeCut(int index)
{
    // Only a name not known to be full, and exactly kVstMaxParamStrLen long, counts as possibly
    // cut; calling parameterName here also updates fullNames.
    return !fullNames[static_cast<std::size_t>(index)] && parameterName(index).size() == kVstMaxParamStrLen;
}

std::string PluginHost::parameterDisplay(int index)
{
    return text(effGetParamDisplay, index);
}

std::string PluginHost::parameterLabel(int index)
{
    return text(effGetParamLabel, index);
}

float PluginHost::getParameter(int index)
{
    return effect->getParameter(effect, index);
}

void PluginHost::setParameter(int index, float value)
{
    effect->setParameter(effect, index, value);
}

void PluginHost::setProgram(int program)
{
    // Programs are numbered from 0; the range is checked here so that the message can give the
    // count.
    if (program < 0 || program >= effect->numPrograms)
        throw ToolError("program " + std::to_string(program) + " does not exist (the plug-in has "
                        + std::to_string(effect->numPrograms) + ", numbered from 0)");
    // The switch is bracketed by begin and end calls, and effGetProgram confirms that the plug-in
    // really changed program.
    call(effBeginSetProgram);
    call(effSetProgram, 0, program);
    call(effEndSetProgram);
    if (call(effGetProgram) != program)
        throw ToolError("the plug-in did not switch to program " + std::to_string(program));
}

void PluginHost::setBank(const std::vector<char>& bytes)
{
    if (!(effect->flags & effFlagsProgramChunks))
        throw ToolError("the plug-in takes no bank chunk");
    // An empty bank still passes a non-null pointer, with size 0.
    static char empty = '\0';
    void* data = bytes.empty() ? static_cast<void*>(&empty) : const_cast<char*>(bytes.data());
    // A non-zero answer counts as accepted. On zero, a vendor-specific call asks for a reason
    // text, which is appended to the message when the plug-in gives one.
    if (call(effSetChunk, 0, static_cast<std::intptr_t>(bytes.size()), data) != 0)
        return;
    char reason[512];
    std::memset(reason, 0, sizeof reason);
    std::string message = "the plug-in refused it";
    if (call(effVendorSpecific, kTarvexVendorLastError, sizeof reason, reason) == 1) {
        reason[sizeof reason - 1] = '\0';
        if (reason[0])
            message += std::string(": ") + reason;
    }
    throw ToolError(message);
}

std::vector<char> PluginHost::getBank()
{
    if (!(effect->flags & effFlagsProgramChunks))
        throw ToolError("the plug-in keeps no bank chunk");
    void* data = nullptr;
    // The plug-in keeps the chunk's memory; its bytes are copied into the vector at once.
    std::intptr_t size = call(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data)
        throw ToolError("the plug-in gave no bank");
    const char* bytes = static_cast<const char*>(data);
    return std::vector<char>(bytes, bytes + size);
}

void PluginHost::process(float** inputs, float** outputs, int frames)
{
    effect->processReplacing(effect, inputs, outputs, frames);
    advanceTransport(frames);
}

void PluginHost::process(double** inputs, double** outputs, int frames)
{
    effect->processDoubleReplacing(effect, inputs, outputs, frames);
    advanceTransport(frames);
}

void PluginHost::advanceTransport(int frames)
{
    // At 48000 Hz, after 24000 frames ppqPos = 0.5 * 120 / 60 = 1 beat and the bar starts at
    // floor(1 / 4) * 4 = 0; after 96000 frames ppqPos is 4 and the bar start is 4.
    timeInfo.samplePos += frames;
    timeInfo.ppqPos = timeInfo.samplePos / timeInfo.sampleRate * kTempo / 60.0;
    timeInfo.barStartPos = std::floor(timeInfo.ppqPos / 4.0) * 4.0;
}

std::intptr_t PluginHost::call(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(std::int32_t opcode, std::int32_t index)
{
    // Large and zeroed: plug-ins differ in how much they write and whether they terminate.
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    call(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::intptr_t PluginHost::hostCallback(AEffect* /*effect*/, std::int32_t opcode, std::int32_t /*index*/,
                                       std::intptr_t /*value*/, void* ptr, float /*opt*/)
{
    // The AEffect argument is ignored; the host is taken from activeHost, and host queries answer
    // 0 while none is set.
    PluginHost* host = activeHost;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        return host ? reinterpret_cast<std::intptr_t>(&host->timeInfo) : 0;
    case audioMasterGetSampleRate:
        return host ? static_cast<std::intptr_t>(host->timeInfo.sampleRate) : 0;
    case audioMasterGetBlockSize:
        return host ? host->blockSize : 0;
    case audioMasterGetCurrentProcessLevel:
        // Offline tells the plug-in that it is not running in real time.
        return kVstProcessLevelOffline;
    case audioMasterGetAutomationState:
        return 1; // off
    case audioMasterGetVendorString:
        copyText(ptr, "Tarvex", kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        copyText(ptr, "tarvex-render", kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return 1000;
    case audioMasterCanDo:
        // Only sendVstTimeInfo is claimed, which tells the plug-in that time queries are answered.
        return ptr && std::strcmp(static_cast<const char*>(ptr), "sendVstTimeInfo") == 0 ? 1 : 0;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
    case audioMasterIOChanged:
        return 1; // noted; the latency is read again when rendering starts
    default:
        return 0;
    }
}

} // namespace tarvex
