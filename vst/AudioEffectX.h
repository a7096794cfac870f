#pragma once

#include "vst/AudioEffect.h"

namespace tarvex {

// The VST 2.x extensions over AudioEffect: the opcodes from 25 on, more announce setters
// and more calls to the host. Defaults answer what a plain effect without MIDI, speaker
// arrangements or bypass answers: canDo 0, category unknown, VST version 2400.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int numPrograms, int numParams)
        : AudioEffect(audioMaster, numPrograms, numParams)
    {
    }

    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                             float opt) override;

    // Host's non-audio threads. Text buffers: effect name kVstMaxEffectNameLen + 1 bytes,
    // vendor and product kVstMaxVendorStrLen + 1, program names kVstMaxProgNameLen + 1.
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int getVendorVersion() { return 0; }
    virtual int getVstVersion() { return kVstVersion; }
    virtual int getPlugCategory();
    virtual int canDo(char* /*text*/) { return 0; }
    virtual int getGetTailSize() { return 0; }
    virtual bool canParameterBeAutomated(int /*index*/) { return true; }
    virtual bool string2parameter(int /*index*/, char* /*text*/) { return false; }
    // Fill properties and answer true to give hosts the full name in properties->label.
    virtual bool getParameterProperties(int /*index*/, VstParameterProperties* /*properties*/) { return false; }
    virtual bool getProgramNameIndexed(int /*category*/, int /*index*/, char* /*text*/) { return false; }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual int startProcess() { return 0; }
    virtual int stopProcess() { return 0; }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool setProcessPrecision(int /*precision*/) { return false; }
    virtual int processEvents(VstEvents* /*events*/) { return 0; }
    virtual std::intptr_t vendorSpecific(std::int32_t /*index*/, std::intptr_t /*value*/, void* /*ptr*/,
                                         float /*opt*/)
    {
        return 0;
    }
    // Why the last refused call failed (kTarvexVendorLastError): copies a zero-terminated
    // text of at most size bytes, zero included, and answers true; false when there is none.
    virtual bool getLastErrorText(char* /*text*/, std::size_t /*size*/) { return false; }

    // Announce setters.
    virtual void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    virtual void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // Calls to the host.
    // The host's transport record for the fields in filter (VstTimeInfoFlags), or null.
    // Valid until the next call; audio thread or any other.
    virtual VstTimeInfo* getTimeInfo(std::int32_t filter);
    virtual bool beginEdit(int index);
    virtual bool endEdit(int index);
    virtual bool ioChanged();
    virtual bool updateDisplay();
    virtual bool sizeWindow(int width, int height);
    virtual bool wantEvents(int filter = 1);
};

} // namespace tarvex
