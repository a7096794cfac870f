/*
 * Presents an AudioApplication's core to a VST 2.4 host. The wrapper, an AudioEffectX, takes the
 * host's calls for processing, parameters, programs, chunks and descriptive strings and forwards
 * them to the core. Host parameter indices are mapped to core indices through parameterMap, which
 * is filled once in the constructor, and one "Reserved" parameter follows the exported ones. The
 * nested VSTHostHandler carries calls the other way: the core asks it for the host's time and
 * tempo and reports edits, automation, latency, tail, state and program-count changes, which it
 * turns into host callbacks through the wrapper. The handler is installed last in the constructor
 * and removed first in the destructor, so the core calls through it only while the wrapper is
 * whole.
 */
#include "vst/VST24PlugInWrapper.h"

#include "framework/AudioApplication.h"
#include "framework/AudioApplicationCore.h"
#include "product/TarvexApplication.h"
#include "vst/VSTEditor.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarvex {

namespace {

// Every field TimeInfo reads: musical position, tempo, bars, cycle, time signature,
// SMPTE and clock.
constexpr std::int32_t timeRequestMask = 0xfe00;

// Code reported when SMPTE is not flagged valid, and for host frame-rate indices that have no code
// of their own.
constexpr std::int32_t unknownFrameRate = 99;

// Pairs the code passed on in TimeInfo with the divisor that turns the host's smpteOffset into
// seconds.
struct SmpteRate
{
    std::int32_t code;
    double divisor; // frames per second × 80: the offset counts eightieths of a frame
};

// By the host's frame-rate index; the film and the unused indices have no code of their own.
constexpr SmpteRate smpteRates[] = {
    { 0, 1920.0 },  { 1, 2000.0 },  { 2, 2397.6 },  { 3, 2400.0 },  { 4, 2397.6 },
    { 5, 2400.0 },  { 99, 1920.0 }, { 99, 1920.0 }, { 99, 80.0 },   { 99, 80.0 },
    { 99, 1918.08 }, { 99, 1998.08 }, { 99, 4795.2 }, { 99, 4800.0 },
};
// Used for an index outside the table; its divisor of 80 treats the offset as eightieths of a
// frame at one frame per second.
constexpr SmpteRate unknownSmpteRate = { unknownFrameRate, 80.0 };

// Sample position rounded to nearest; a host's non-finite or absurd position reads as 0
// rather than overflowing the conversion.
int64_t roundedSamplePosition(double position)
{
    // Adding 0.5 and then truncating rounds positive positions to nearest, e.g. 1000.6 becomes
    // 1001.1 and then 1001.
    const double rounded = position + 0.5;
    // The negated comparison is also true for NaN, so NaN and infinities return 0 as well; 9e18
    // stays below int64's maximum of about 9.22e18, so the cast cannot overflow.
    if (!(std::fabs(rounded) < 9.0e18))
        return 0;
    return static_cast<int64_t>(rounded);
}

bool has(const VstTimeInfo& info, std::int32_t flag)
{
    return (info.flags & flag) != 0;
}

} // namespace

// ---- Host handler ----

VST24PlugInWrapper::VSTHostHandler::VSTHostHandler(audioMasterCallback audioMaster, VST24PlugInWrapper& wrapper)
    : audioMaster(audioMaster), wrapper(wrapper)
{
    // A private generator: the host's rand() sequence is none of our business.
    const auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Folding the high half of the clock count into the low half and mixing in the object's
    // address gives different seeds to two instances created in the same tick.
    uint32_t seed = static_cast<uint32_t>(ticks ^ (ticks >> 32) ^ reinterpret_cast<uintptr_t>(this));
    // Xorshift keeps a zero state at zero forever, so a zero seed is replaced by a fixed nonzero
    // constant.
    randomState.store(seed != 0 ? seed : 0x9e3779b9u, std::memory_order_relaxed);
}

const VstTimeInfo* VST24PlugInWrapper::VSTHostHandler::requestTime()
{
    if (audioMaster == nullptr)
        return nullptr;
    const VstTimeInfo* info = wrapper.getTimeInfo(timeRequestMask);
    // The negated test also rejects a NaN rate, and a record without a positive rate would make
    // the seconds division in getTimeInfo meaningless, so it counts as no time at all.
    if (info == nullptr || !(info->sampleRate > 0.0))
        return nullptr;
    return info;
}

bool VST24PlugInWrapper::VSTHostHandler::getTimeInfo(TimeInfo& out)
{
    const VstTimeInfo* host = requestTime();
    if (host == nullptr)
        return false;
    const VstTimeInfo& info = *host;

    out.samplePosition = roundedSamplePosition(info.samplePos);
    // The rate was checked to be positive in requestTime; e.g. samplePos 96000 at 48000 gives 2.0
    // seconds.
    out.seconds = info.samplePos / info.sampleRate;
    // Each field the host does not flag as valid gets a neutral default: tempo 0, 4/4 time and
    // positions 0.
    out.tempo = has(info, kVstTempoValid) ? info.tempo : 0.0;
    const bool signature = has(info, kVstTimeSigValid);
    out.timeSignatureNumerator = signature ? info.timeSigNumerator : 4;
    out.timeSignatureDenominator = signature ? info.timeSigDenominator : 4;
    out.ppqPosition = has(info, kVstPpqPosValid) ? info.ppqPos : 0.0;
    out.barStartPosition = has(info, kVstBarsValid) ? info.barStartPos : 0.0;

    if (has(info, kVstSmpteValid))
    {
        const std::int32_t index = info.smpteFrameRate;
        // The host's index is bounds-checked before the table lookup; a negative or too-large
        // index falls back to unknownSmpteRate.
        const bool known = index >= 0 && index < static_cast<std::int32_t>(sizeof(smpteRates) / sizeof(smpteRates[0]));
        const SmpteRate& rate = known ? smpteRates[index] : unknownSmpteRate;
        out.smpteFrameRate = rate.code;
        // Example: index 1 has divisor 2000, which is 25 fps × 80, so an offset of 4000 eightieths
        // is 50 frames, or 2.0 seconds.
        out.smpteSeconds = info.smpteOffset / rate.divisor;
    }
    else
    {
        out.smpteFrameRate = unknownFrameRate;
        out.smpteSeconds = 0.0;
    }

    // Recording alone counts as playing, even when the host does not also set the playing flag.
    out.playing = has(info, kVstTransportPlaying) || has(info, kVstTransportRecording);
    out.recording = has(info, kVstTransportRecording);
    out.cycleActive = has(info, kVstTransportCycleActive);
    const bool cycle = has(info, kVstCyclePosValid);
    // The cycle bounds depend only on the cycle-position flag, not on whether the cycle is active.
    out.cycleStart = cycle ? info.cycleStartPos : 0.0;
    out.cycleEnd = cycle ? info.cycleEndPos : 0.0;
    return true;
}

bool VST24PlugInWrapper::VSTHostHandler::getTempoInfo(TempoInfo& out)
{
    const VstTimeInfo* host = requestTime();
    if (host == nullptr)
        return false;
    out.tempo = has(*host, kVstTempoValid) ? host->tempo : 0.0;
    const bool signature = has(*host, kVstTimeSigValid);
    out.timeSignatureNumerator = signature ? host->timeSigNumerator : 4;
    out.timeSignatureDenominator = signature ? host->timeSigDenominator : 4;
    return true;
}

void VST24PlugInWrapper::VSTHostHandler::beginEdit(int coreIndex)
{
    // A core parameter has no host index if it is internal or lies past the current program's
    // parameter count at construction.
    const int hostIndex = wrapper.toHostIndex(coreIndex);
    if (hostIndex != ParameterBinder::unbound)
        wrapper.beginEdit(hostIndex);
}

void VST24PlugInWrapper::VSTHostHandler::automate(int coreIndex, float value)
{
    const int hostIndex = wrapper.toHostIndex(coreIndex);
    // The core already holds the value: only the host is told.
    if (hostIndex != ParameterBinder::unbound)
        wrapper.callHost(audioMasterAutomate, hostIndex, 0, nullptr, value);
}

void VST24PlugInWrapper::VSTHostHandler::endEdit(int coreIndex)
{
    const int hostIndex = wrapper.toHostIndex(coreIndex);
    if (hostIndex != ParameterBinder::unbound)
        wrapper.endEdit(hostIndex);
}

void VST24PlugInWrapper::VSTHostHandler::latencyChanged(int samples)
{
    // The new delay is stored in the base first, and then ioChanged asks the host to read it
    // again.
    wrapper.setInitialDelay(samples);
    wrapper.ioChanged();
}

void VST24PlugInWrapper::VSTHostHandler::tailSizeChanged(int samples)
{
    // Any positive tail clears the no-tail flag; a tail of 0 or less sets it.
    wrapper.noTail(samples <= 0);
}

void VST24PlugInWrapper::VSTHostHandler::stateChanged()
{
    wrapper.updateDisplay();
    const float stored = wrapper.reservedValue.load(std::memory_order_relaxed);
    float signal = drawSignalValue();
    // Draws repeat until one differs from the value loaded just above.
    while (signal == stored)
        signal = drawSignalValue();
    wrapper.callHost(audioMasterAutomate, wrapper.reservedIndex, 0, nullptr, signal);
}

void VST24PlugInWrapper::VSTHostHandler::numProgramsChanged(int count)
{
    // The base's count is updated before the host is told to read it again.
    wrapper.setNumPrograms(count);
    wrapper.ioChanged();
    wrapper.updateDisplay();
}

// Uniform in 0 to 1, from a 31-bit xorshift draw scaled by 2^-31. Two threads that
// draw at once may get the same value, which is harmless here.
float VST24PlugInWrapper::VSTHostHandler::drawSignalValue()
{
    uint32_t x = randomState.load(std::memory_order_relaxed);
    // The 13, 17 and 5 shift triple is the usual 32-bit xorshift, and it never turns a nonzero
    // state into zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState.store(x, std::memory_order_relaxed);
    // Dropping the low bit leaves 0 to 2^31 − 1, which is scaled by 2^-31; e.g. 2^30 gives 0.5.
    return static_cast<float>(static_cast<double>(x >> 1) * (1.0 / 2147483648.0));
}

// ---- Wrapper ----

namespace {

// Runs in the base-class initializer, before any member exists, so it reaches the core through the
// application argument.
int countPrograms(AudioApplication* application)
{
    return application->getCore()->getNumPrograms();
}

} // namespace

// Counts parameters that are non-null and not internal; this is both the index of Reserved and the
// host count minus one. Example: five core parameters with one internal give 4 exported, a host
// count of 5, and Reserved at index 4.
int VST24PlugInWrapper::countExportedParameters(const AudioApplicationCore& core)
{
    int count = 0;
    for (int i = 0; i < core.getNumParameters(); ++i)
    {
        const AudioApplicationParameter* parameter = core.getParameter(i);
        if (parameter != nullptr && !parameter->isInternal())
            ++count;
    }
    return count;
}

VST24PlugInWrapper::VST24PlugInWrapper(audioMasterCallback audioMaster, AudioApplication* application)
    : AudioEffectX(audioMaster, countPrograms(application), countExportedParameters(*application->getCore()) + 1),
      application(application),
      core(application->getCore()),
      hostHandler(audioMaster, *this),
      reservedIndex(countExportedParameters(*core))
{
    const AudioApplicationDescriptor& descriptor = core->getDescriptor();
    setUniqueID(descriptor.getUniqueId());
    // Hosts compare the record's version when they reload a project.
    effect.version = descriptor.getVersion();
    setNumInputs(descriptor.getNumInputs());
    setNumOutputs(descriptor.getNumOutputs());
    canProcessReplacing(true);
    canDoubleReplacing(descriptor.supportsDoublePrecision());
    isSynth(false);
    // A tail shorter than one sample is reported as no tail.
    noTail(core->getTailSize() < 1);
    setInitialDelay(core->getLatency());
    // Programs and banks are saved and restored only through getChunk and setChunk.
    programsAreChunks(true);
    // The VSTEditor constructor registers itself with setEditor, which is what open later tests
    // through hasEditor.
    if (application->getEditor() != nullptr)
        editorBridge = std::make_unique<VSTEditor>(this, application->getEditor());

    // Host indices are handed out densely from 0 in core order, skipping internal parameters, and
    // only over the current program's parameter count. Host indices below reservedIndex that stay
    // unbound answer as empty.
    const int count = core->getCurrentProgram().getNumParameters();
    int hostIndex = 0;
    for (int i = 0; i < count && i < core->getNumParameters(); ++i)
    {
        const AudioApplicationParameter* parameter = core->getParameter(i);
        if (parameter == nullptr || parameter->isInternal())
            continue;
        parameterMap.bindParameter(i, hostIndex);
        ++hostIndex;
    }

    // The core works from the base's defaults until the host sets its own, so a host
    // that never sends a block size still gets sound.
    core->setSampleRate(getSampleRate());
    core->setBlockSize(getBlockSize());
    // Installed last, after the mapping and the rate and block size are set.
    core->setHostHandler(&hostHandler);
}

VST24PlugInWrapper::~VST24PlugInWrapper()
{
    // Detached first, so the core no longer calls back into a wrapper that is being torn down.
    core->setHostHandler(nullptr);
    // A window the host left open goes while the core it shows still exists.
    editorBridge.reset();
    // The application deletes the core, then the editor.
    delete application;
}

AudioEffect* VST24PlugInWrapper::createEffect(audioMasterCallback audioMaster)
{
    AudioApplication* application = createApplication();
    try
    {
        // If construction throws, the application is deleted here and the exception is passed on
        // to pluginEntry, which turns it into null for the host.
        return new VST24PlugInWrapper(audioMaster, application);
    }
    catch (...)
    {
        delete application;
        throw;
    }
}

void VST24PlugInWrapper::open()
{
    hasEditor(editor != nullptr);
}

void VST24PlugInWrapper::close() {}

void VST24PlugInWrapper::suspend()
{
    core->suspend();
}

void VST24PlugInWrapper::resume()
{
    char receivesMidi[] = "receiveVstMidiEvent";
    // Events are requested either for a synth or when canDo answers exactly 1 for receiving MIDI.
    if (hasFlag(effFlagsIsSynth) || canDo(receivesMidi) == 1)
        wantEvents(1);
    core->resume();
}

void VST24PlugInWrapper::setSampleRate(float rate)
{
    // The base is updated first, so getSampleRate and the core agree on the new rate.
    AudioEffectX::setSampleRate(rate);
    core->setSampleRate(rate);
}

void VST24PlugInWrapper::setBlockSize(int frames)
{
    AudioEffectX::setBlockSize(frames);
    core->setBlockSize(frames);
}

void VST24PlugInWrapper::processReplacing(float** inputs, float** outputs, int frames)
{
    // Both precisions pass the channel counts that the constructor took from the descriptor.
    core->process(inputs, outputs, getNumInputs(), getNumOutputs(), frames);
}

void VST24PlugInWrapper::processDoubleReplacing(double** inputs, double** outputs, int frames)
{
    core->process(inputs, outputs, getNumInputs(), getNumOutputs(), frames);
}

// The result is dropped: the host set the value and needs no answer.
void VST24PlugInWrapper::setParameter(int index, float value)
{
    if (index == reservedIndex)
    {
        // Reserved only stores the host's value; it never reaches the core.
        reservedValue.store(value, std::memory_order_relaxed);
        return;
    }
    const int coreIndex = toCoreIndex(index);
    if (coreIndex == ParameterBinder::unbound)
        return;
    // Host values outside 0 to 1 are clamped, e.g. 1.3 becomes 1.0 and −0.2 becomes 0.0.
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    core->setParameterValueFromHost(coreIndex, clamped);
}

float VST24PlugInWrapper::getParameter(int index)
{
    if (index == reservedIndex)
        return reservedValue.load(std::memory_order_relaxed);
    const int coreIndex = toCoreIndex(index);
    if (coreIndex == ParameterBinder::unbound)
        return 0.0f;
    return core->getParameter(coreIndex)->getNormalisedValue();
}

void VST24PlugInWrapper::getParameterName(int index, char* text)
{
    if (index == reservedIndex)
    {
        copyString(text, "Reserved", kVstMaxParamStrLen);
        return;
    }
    const int coreIndex = toCoreIndex(index);
    if (coreIndex != ParameterBinder::unbound)
        copyString(text, core->getParameter(coreIndex)->getName().toRawUTF8(), kVstMaxParamStrLen);
}

void VST24PlugInWrapper::getParameterLabel(int index, char* label)
{
    // Reserved has no label, so it is treated like an unbound index and gets an empty string.
    const int coreIndex = index == reservedIndex ? ParameterBinder::unbound : toCoreIndex(index);
    if (coreIndex == ParameterBinder::unbound)
    {
        *label = '\0';
        return;
    }
    copyString(label, core->getParameter(coreIndex)->getLabel().toRawUTF8(), kVstMaxParamStrLen);
}

// The value text alone: the host shows the label beside it.
void VST24PlugInWrapper::getParameterDisplay(int index, char* text)
{
    if (index == reservedIndex)
    {
        char value[64];
        // "%f" gives six decimals, e.g. 0.5 becomes "0.500000", before the cut to the parameter
        // string limit.
        std::snprintf(value, sizeof value, "%f", static_cast<double>(reservedValue.load(std::memory_order_relaxed)));
        copyString(text, value, kVstMaxParamStrLen);
        return;
    }
    const int coreIndex = toCoreIndex(index);
    if (coreIndex == ParameterBinder::unbound)
    {
        *text = '\0';
        return;
    }
    const String display = core->getParameter(coreIndex)->getText();
    copyString(text, display.toRawUTF8(), kVstMaxParamStrLen);
}

bool VST24PlugInWrapper::getParameterProperties(int index, VstParameterProperties* properties)
{
    const char* name = nullptr;
    if (index == reservedIndex)
    {
        name = "Reserved";
    }
    else
    {
        const int coreIndex = toCoreIndex(index);
        if (coreIndex == ParameterBinder::unbound)
            return false;
        name = core->getParameter(coreIndex)->getName().toRawUTF8();
    }
    // Zeroing first leaves every flag and range field at 0, so the host finds only the two labels
    // set.
    std::memset(properties, 0, sizeof(*properties));
    copyString(properties->label, name, kVstMaxLabelLen - 1);
    copyString(properties->shortLabel, name, kVstMaxShortLabelLen - 1);
    return true;
}

int VST24PlugInWrapper::getProgram()
{
    return core->getCurrentProgramIndex();
}

// An index past the bank (a host that read an older count) is ignored by the core.
void VST24PlugInWrapper::setProgram(int program)
{
    // Negative indices and the current index return without calling the core.
    if (program < 0 || program == core->getCurrentProgramIndex())
        return;
    core->selectProgram(program, false);
}

void VST24PlugInWrapper::setProgramName(char* name)
{
    core->setProgramName(String(name));
}

void VST24PlugInWrapper::getProgramName(char* name)
{
    copyString(name, core->getProgramName(core->getCurrentProgramIndex()).toRawUTF8(), kVstMaxProgNameLen);
}

bool VST24PlugInWrapper::getProgramNameIndexed(int /*category*/, int index, char* text)
{
    // One copy under the core's lock: a bank loaded meanwhile cannot pull it away.
    if (index < 0 || index >= core->getNumPrograms())
        return false;
    const String name = core->getProgramName(index);
    // An empty name together with an index that is now past the count means the bank shrank after
    // the first check, so the call reports failure.
    if (name.isEmpty() && index >= core->getNumPrograms())
        return false;
    copyString(text, name.toRawUTF8(), kVstMaxProgNameLen);
    return true;
}

int VST24PlugInWrapper::getChunk(void** data, bool isPreset)
{
    HeapBlock<char> text;
    // The state is serialized before chunkLock is taken, so the lock guards only the slot
    // bookkeeping.
    core->getState(text, isPreset);
    const std::lock_guard<std::mutex> lock(chunkLock);
    const std::thread::id caller = std::this_thread::get_id();
    ChunkSlot* slot = &chunkSlots[0];
    // The caller's own slot wins if it has one; otherwise the least recently used slot is chosen,
    // and unused slots (lastUse 0) go first. Example: with uses 3, 1 and 5 and no match, the slot
    // with 1 is taken.
    for (ChunkSlot& candidate : chunkSlots)
    {
        if (candidate.owner == caller)
        {
            slot = &candidate;
            break;
        }
        if (candidate.lastUse < slot->lastUse)
            slot = &candidate;
    }
    slot->owner = caller;
    slot->lastUse = ++chunkUses;
    // The new bytes move into the slot, and the slot's previous buffer goes into `text`, which
    // frees it on return.
    slot->bytes.swapWith(text);
    *data = slot->bytes.getData();
    return static_cast<int>(slot->bytes.getSize());
}

// A refused chunk answers 0, not its size, so that a host can tell the state was not
// taken.
int VST24PlugInWrapper::setChunk(void* data, int byteSize, bool isPreset)
{
    // Refused without touching lastChunkError, so getLastErrorText keeps the previous message.
    if (data == nullptr)
        return 0;
    HeapBlock<char> bytes(byteSize);
    // An allocation that fails for a positive size is reported as a refusal, with a message.
    if (byteSize > 0 && bytes.getData() == nullptr)
    {
        const std::lock_guard<std::mutex> lock(chunkLock);
        lastChunkError = "Not enough memory for the state.";
        return 0;
    }
    if (byteSize > 0)
        std::memcpy(bytes.getData(), data, static_cast<size_t>(byteSize));
    // setState runs outside chunkLock; only the error text is stored under it.
    const Result result = core->setState(bytes, isPreset);
    const std::lock_guard<std::mutex> lock(chunkLock);
    // A successful load clears the previous error.
    lastChunkError = result.isOK() ? String() : result.getMessage();
    return result.isOK() ? byteSize : 0;
}

bool VST24PlugInWrapper::getLastErrorText(char* text, std::size_t size)
{
    const std::lock_guard<std::mutex> lock(chunkLock);
    // A size of 0 is refused because size − 1 would wrap around as an unsigned value.
    if (lastChunkError.isEmpty() || size == 0)
        return false;
    copyString(text, lastChunkError.toRawUTF8(), size - 1);
    return true;
}

int VST24PlugInWrapper::getGetTailSize()
{
    return core->getTailSize();
}

bool VST24PlugInWrapper::getEffectName(char* name)
{
    copyString(name, core->getDescriptor().getName().toRawUTF8(), kVstMaxEffectNameLen);
    return true;
}

bool VST24PlugInWrapper::getVendorString(char* text)
{
    copyString(text, core->getDescriptor().getVendor().toRawUTF8(), kVstMaxVendorStrLen);
    return true;
}

bool VST24PlugInWrapper::getProductString(char* text)
{
    const String product = core->getDescriptor().getProductString();
    copyString(text, product.toRawUTF8(), kVstMaxProductStrLen);
    return true;
}

int VST24PlugInWrapper::getVendorVersion()
{
    // The same version the constructor stored in effect.version.
    return core->getDescriptor().getVersion();
}

} // namespace tarvex
