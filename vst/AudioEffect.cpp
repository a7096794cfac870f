/*
 * Holds the AEffect record that a VST 2.4 host drives, and turns the host's C calls into virtual
 * calls on this object. The constructor fills the record with static entry functions and a pointer
 * back to the object. Each entry recovers the object through fromRecord, checks the host's
 * arguments, forwards to a virtual operation and stops any exception before it reaches the host.
 * dispatcher routes the opcodes, checking pointers, indices and sizes, and the default operations
 * answer empty or zero. callHost carries calls the other way, through the host's callback.
 */
#include "vst/AudioEffect.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace tarvex {

// Negative counts become zero, so isParameterIndex and the effSetProgram check then reject every
// index. The record starts with one input and two outputs; subclasses change these and the ID with
// the announce setters before the host reads the record.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, int numPrograms, int numParams)
    : numPrograms(numPrograms < 0 ? 0 : numPrograms), numParams(numParams < 0 ? 0 : numParams),
      audioMaster(audioMaster)
{
    // Zeroing first leaves every field not set below at zero, flags and initialDelay among them.
    std::memset(&effect, 0, sizeof(effect));
    effect.magic = kEffectMagic;
    effect.dispatcher = &dispatchEntry;
    effect.process = &processEntry;
    effect.setParameter = &setParameterEntry;
    effect.getParameter = &getParameterEntry;
    effect.numPrograms = this->numPrograms.load(std::memory_order_relaxed);
    effect.numParams = this->numParams;
    effect.numInputs = 1;
    effect.numOutputs = 2;
    effect.ioRatio = 1.0f;
    // fromRecord reads this pointer back in every entry function.
    effect.object = this;
    effect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    effect.version = 1;
    effect.processReplacing = &processReplacingEntry;
    effect.processDoubleReplacing = &processDoubleReplacingEntry;
}

void AudioEffect::setNumPrograms(int count)
{
    const int n = count < 0 ? 0 : count;
    // The member copy is what effSetProgram checks an index against.
    numPrograms.store(n, std::memory_order_relaxed);
    // The host reads the record's field from its own threads, without asking us.
    __atomic_store_n(&effect.numPrograms, n, __ATOMIC_RELAXED);
}

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // After delete this no member may be touched, so the answer is a constant.
        delete this;
        return 1;
    case effSetProgram:
        // Programs outside 0 … numPrograms − 1 are ignored rather than passed on.
        if (value >= 0 && value < numPrograms.load(std::memory_order_relaxed))
            setProgram(static_cast<int>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr && isParameterIndex(index))
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr && isParameterIndex(index))
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr && isParameterIndex(index))
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        // A host's zero, negative or non-finite rate would poison every filter design.
        if (std::isfinite(opt) && opt > 0.0f)
            setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        // value is pointer-sized, so a size above INT_MAX would not survive the cast to int.
        if (value > 0 && value <= INT_MAX)
            setBlockSize(static_cast<int>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (!editor || !ptr)
            return 0;
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effIdentify:
        return kEffectIdentify;
    case effGetChunk:
        if (!ptr)
            return 0;
        // A nonzero index asks for a preset rather than the whole bank. The answer is the chunk's
        // size in bytes, with *data set by getChunk.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // The size must fit an int; a negative or larger value is refused before setChunk sees it.
        if (!ptr || value < 0 || value > INT_MAX)
            return 0;
        return setChunk(ptr, static_cast<int>(value), index != 0);
    default:
        return 0;
    }
}

// Zeroes effect.numOutputs channels of sampleFrames each. The entry has already checked every
// output pointer and that frames is positive.
void AudioEffect::processDoubleReplacing(double** /*inputs*/, double** outputs, int sampleFrames)
{
    // Silence rather than whatever the host's buffers held.
    for (int channel = 0; channel < effect.numOutputs; ++channel)
        std::memset(outputs[channel], 0, sizeof(double) * static_cast<std::size_t>(sampleFrames));
}

void AudioEffect::setParameter(int /*index*/, float /*value*/) {}

float AudioEffect::getParameter(int /*index*/)
{
    return 0.0f;
}

void AudioEffect::getParameterName(int /*index*/, char* text)
{
    *text = '\0';
}

void AudioEffect::getParameterLabel(int /*index*/, char* label)
{
    *label = '\0';
}

void AudioEffect::getParameterDisplay(int /*index*/, char* text)
{
    *text = '\0';
}

void AudioEffect::setProgramName(char* /*name*/) {}

void AudioEffect::getProgramName(char* name)
{
    *name = '\0';
}

// There is no state here: *data is cleared, and the size 0 tells the host there is nothing to
// store.
int AudioEffect::getChunk(void** data, bool /*isPreset*/)
{
    *data = nullptr;
    return 0;
}

int AudioEffect::setChunk(void* /*data*/, int /*byteSize*/, bool /*isPreset*/)
{
    return 0;
}

// Keeps the pointer only, and mirrors it in the has-editor flag that the host reads.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    hasEditor(newEditor != nullptr);
}

std::intptr_t AudioEffect::getMasterVersion()
{
    return callHost(audioMasterVersion);
}

void AudioEffect::setParameterAutomated(int index, float value)
{
    // The value changes before the host hears of it, so a host reading back through getParameter
    // sees the new one.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::copyString(char* dst, const char* text, std::size_t maxBytes)
{
    if (!text) {
        *dst = '\0';
        return;
    }
    // Counts at most maxBytes bytes; text[length] is then either the terminator or the first byte
    // left out.
    std::size_t length = 0;
    while (length < maxBytes && text[length] != '\0')
        ++length;
    // Cut in front of a multi-byte sequence that would not fit whole.
    if (text[length] != '\0') {
        // Take maxBytes 2 and the text "añ" (bytes 'a', 0xC3, 0xB1). The scan stops at 2 on 0xB1,
        // a continuation byte (10xxxxxx). Stepping back stops at 0xC3, a lead byte, so length
        // becomes 1 and only "a" is copied.
        std::size_t start = length;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        length = start;
    }
    std::memcpy(dst, text, length);
    dst[length] = '\0';
}

std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                    float opt)
{
    // Without a host callback every call answers 0.
    return audioMaster ? audioMaster(&effect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setFlag(std::int32_t flag, bool state)
{
    // Sets or clears the bit in the record's flags, which the host reads.
    if (state)
        effect.flags |= flag;
    else
        effect.flags &= ~flag;
}

AudioEffect* AudioEffect::fromRecord(AEffect* record)
{
    // The magic check turns a null or foreign record into a null object, which every entry answers
    // with 0 or by doing nothing.
    if (!record || record->magic != kEffectMagic)
        return nullptr;
    return static_cast<AudioEffect*>(record->object);
}

// The entries below are what the host calls through the record. No exception may unwind
// into the host's C frames, so each one stops them here.

std::intptr_t AudioEffect::dispatchEntry(AEffect* record, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt)
{
    AudioEffect* self = fromRecord(record);
    if (!self)
        return 0;
    try {
        return self->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

// Audio thread. The deprecated accumulating call: hosts of this ABI use the replacing
// calls; accumulating nothing leaves the host's buffers as they are.
void AudioEffect::processEntry(AEffect* /*record*/, float** /*inputs*/, float** /*outputs*/,
                               std::int32_t /*frames*/)
{
}

namespace {

// A count of zero needs no array; otherwise the array and each of its count pointers must be
// non-null.
template <typename Sample>
bool channelsUsable(Sample** channels, int count)
{
    if (count <= 0)
        return true;
    if (!channels)
        return false;
    for (int c = 0; c < count; ++c)
        if (!channels[c])
            return false;
    return true;
}

} // namespace

// Audio thread.
void AudioEffect::processReplacingEntry(AEffect* record, float** inputs, float** outputs, std::int32_t frames)
{
    // Channel pointers are checked against the record's current counts, so after setNumInputs or
    // setNumOutputs the new numbers apply.
    AudioEffect* self = fromRecord(record);
    if (!self || frames <= 0 || !channelsUsable(inputs, self->effect.numInputs)
        || !channelsUsable(outputs, self->effect.numOutputs))
        return;
    try {
        self->processReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

// Audio thread.
void AudioEffect::processDoubleReplacingEntry(AEffect* record, double** inputs, double** outputs,
                                              std::int32_t frames)
{
    AudioEffect* self = fromRecord(record);
    if (!self || frames <= 0 || !channelsUsable(inputs, self->effect.numInputs)
        || !channelsUsable(outputs, self->effect.numOutputs))
        return;
    try {
        self->processDoubleReplacing(inputs, outputs, frames);
    } catch (...) {
    }
}

// Any thread, the audio thread included.
void AudioEffect::setParameterEntry(AEffect* record, std::int32_t index, float value)
{
    AudioEffect* self = fromRecord(record);
    // A NaN or infinite value never reaches setParameter; the call is dropped.
    if (!self || !self->isParameterIndex(index) || !std::isfinite(value))
        return;
    try {
        self->setParameter(index, value);
    } catch (...) {
    }
}

// Any thread, the audio thread included.
float AudioEffect::getParameterEntry(AEffect* record, std::int32_t index)
{
    AudioEffect* self = fromRecord(record);
    // An index out of range reads as 0.
    if (!self || !self->isParameterIndex(index))
        return 0.0f;
    try {
        return self->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

} // namespace tarvex
