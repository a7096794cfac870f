/*
 * Adds the VST 2.x opcodes to AudioEffect's dispatcher, and the calls back to the host that these
 * extensions use. dispatcher checks each opcode's pointer, index and value before forwarding to a
 * virtual operation whose default answers false or zero. It passes any opcode it does not handle
 * to AudioEffect::dispatcher. The host calls are thin wrappers over callHost that read a nonzero
 * answer as success.
 */
#include "vst/AudioEffectX.h"

#include <climits>
#include <cmath>

namespace tarvex {

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                       float opt)
{
    switch (opcode) {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: {
        // Some hosts send the parameter number in value with index 0.
        std::intptr_t parameter = index;
        // With numParams 8, index 0 and value 3 ask about parameter 3. Index 2 with any value asks
        // about parameter 2.
        if (index == 0 && value > 0 && value < numParams)
            parameter = value;
        if (!isParameterIndex(static_cast<std::int32_t>(parameter)))
            return 0;
        return canParameterBeAutomated(static_cast<int>(parameter)) ? 1 : 0;
    }
    case effString2Parameter:
        if (!ptr || !isParameterIndex(index))
            return 0;
        return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
        // value carries the category and index the program; a category outside the int range is
        // refused.
        if (!ptr || index < 0 || value < INT_MIN || value > INT_MAX)
            return 0;
        return getProgramNameIndexed(static_cast<int>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        // value is the size of the buffer at ptr, terminating zero included.
        if (index == kTarvexVendorLastError) {
            if (!ptr || value <= 0)
                return 0;
            return getLastErrorText(static_cast<char*>(ptr), static_cast<std::size_t>(value)) ? 1 : 0;
        }
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        if (!ptr || !isParameterIndex(index))
            return 0;
        return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effBeginSetProgram:
        return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
        return endSetProgram() ? 1 : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor)
            return 0;
        VstKeyCode key{};
        key.character = index;
        // Virtual key or modifier codes out of range become 0 rather than wrapping in the cast to
        // unsigned char. index passes as the character.
        key.virt = value >= 0 && value <= 255 ? static_cast<unsigned char>(value) : 0;
        key.modifier = std::isfinite(opt) && opt >= 0.0f && opt <= 255.0f ? static_cast<unsigned char>(opt) : 0;
        const bool used = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return used ? 1 : 0;
    }
    case effSetProcessPrecision:
        // Any nonzero value becomes precision 1; zero stays 0.
        return setProcessPrecision(static_cast<int>(value != 0)) ? 1 : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

int AudioEffectX::getPlugCategory()
{
    // Synth when the isSynth flag is set, otherwise unknown.
    return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstTimeInfo* AudioEffectX::getTimeInfo(std::int32_t filter)
{
    // The host answers with the record's address as an integer. With no host callback this is 0, a
    // null pointer.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::beginEdit(int index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(int index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(int width, int height)
{
    // Width travels in index and height in value.
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::wantEvents(int filter)
{
    // The filter goes in value.
    return callHost(audioMasterWantMidi, 0, filter) != 0;
}

} // namespace tarvex
