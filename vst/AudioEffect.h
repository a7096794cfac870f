#pragma once

#include "vst/VstABI.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tarvex {

class AudioEffect;

// The editor object the host talks to through the effEdit* opcodes. Not owned by the
// effect: whoever creates it deletes it (after clearing it with setEditor(nullptr) if the
// effect outlives it). All calls come on the host's user-interface thread.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Hosts may call this before or after open(); *rect must stay valid until the next call.
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    // parent is the host's X11 window.
    virtual bool open(void* parent)
    {
        systemWindow = parent;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    virtual bool isOpen() const { return systemWindow != nullptr; }
    // Keys a host passes through its own calls: true when the editor used the key,
    // false to let the host act on it (its shortcuts).
    virtual bool onKeyDown(VstKeyCode& key)
    {
        (void)key;
        return false;
    }
    virtual bool onKeyUp(VstKeyCode& key)
    {
        (void)key;
        return false;
    }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

// The plug-in side of the VST 2.4 ABI: owns the AEffect record handed to the host, routes
// the host's opcodes to virtual operations and carries calls back to the host. Every
// opcode is answered safely from construction on, before effOpen included; host mistakes
// (null pointers, indices out of range, bad sizes) are answered with 0 at this boundary
// and never reach the virtual operations.
class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, int numPrograms, int numParams);
    virtual ~AudioEffect() = default;

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record to return from VSTPluginMain. effClose deletes this object.
    AEffect* getAeffect() { return &effect; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }
    AEffEditor* getEditor() const { return editor; }

    // Routes one host opcode; threading class is that of the opcode (see the overrides).
    virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                     float opt);

    // Host's non-audio threads.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    virtual void setBlockSize(int frames) { blockSize.store(frames, std::memory_order_relaxed); }
    virtual float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    virtual int getBlockSize() const { return blockSize.load(std::memory_order_relaxed); }

    // Audio thread: no allocation, no locks, no I/O.
    virtual void processReplacing(float** inputs, float** outputs, int sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, int sampleFrames);

    // Parameters; index is always in 0 … numParams − 1 when called by the host.
    // setParameter and getParameter may come on any thread, the audio thread included.
    virtual void setParameter(int index, float value);
    virtual float getParameter(int index);
    // text buffers hold at least kVstMaxParamStrLen + 1 bytes.
    virtual void getParameterName(int index, char* text);
    virtual void getParameterLabel(int index, char* label);
    virtual void getParameterDisplay(int index, char* text);

    // Programs; host's non-audio threads. name buffers hold kVstMaxProgNameLen + 1 bytes.
    virtual void setProgram(int program) { currentProgram = program; }
    virtual int getProgram() { return currentProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);

    // Chunks (state); host's non-audio threads. *data stays owned by the plug-in.
    virtual int getChunk(void** data, bool isPreset = false);
    virtual int setChunk(void* data, int byteSize, bool isPreset = false);

    // Announce setters: called by the constructor of the plug-in before the host reads the record.
    virtual void setUniqueID(std::int32_t id) { effect.uniqueID = id; }
    virtual void setNumInputs(int inputs) { effect.numInputs = inputs; }
    virtual void setNumOutputs(int outputs) { effect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    virtual void setInitialDelay(int delay) { effect.initialDelay = delay; }
    virtual void hasEditor(bool state) { setFlag(effFlagsHasEditor, state); }
    // Any non-audio thread: the number of programs changed; the caller tells the host
    // (ioChanged, updateDisplay).
    void setNumPrograms(int count);
    // Registers (not owns) the host-visible editor and sets or clears the has-editor flag.
    virtual void setEditor(AEffEditor* newEditor);

    bool hasFlag(std::int32_t flag) const { return (effect.flags & flag) != 0; }
    int getNumInputs() const { return effect.numInputs; }
    int getNumOutputs() const { return effect.numOutputs; }

    // Calls to the host. Any thread the host allows for the opcode.
    virtual std::intptr_t getMasterVersion();
    virtual void setParameterAutomated(int index, float value);

    // Copies at most maxBytes bytes of text, never cutting a UTF-8 sequence, and always
    // terminates: dst must hold maxBytes + 1 bytes. A null text copies as empty.
    static void copyString(char* dst, const char* text, std::size_t maxBytes);

protected:
    std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f);
    void setFlag(std::int32_t flag, bool state);
    bool isParameterIndex(std::int32_t index) const { return index >= 0 && index < numParams; }

    // Hosts set them from more than one thread.
    std::atomic<float> sampleRate{ 44100.0f };
    std::atomic<int> blockSize{ 1024 };
    std::atomic<int> numPrograms;
    int numParams;
    int currentProgram = 0;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster;
    AEffect effect;

private:
    static AudioEffect* fromRecord(AEffect* record);
    static std::intptr_t dispatchEntry(AEffect* record, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt);
    static void processEntry(AEffect* record, float** inputs, float** outputs, std::int32_t frames);
    static void processReplacingEntry(AEffect* record, float** inputs, float** outputs, std::int32_t frames);
    static void processDoubleReplacingEntry(AEffect* record, double** inputs, double** outputs,
                                            std::int32_t frames);
    static void setParameterEntry(AEffect* record, std::int32_t index, float value);
    static float getParameterEntry(AEffect* record, std::int32_t index);
};

} // namespace tarvex
