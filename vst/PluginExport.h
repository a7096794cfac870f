#pragma once

#include "vst/AudioEffect.h"

// Exporting a plug-in: one source file of the module says
//     TARVEX_VST_PLUGIN_ENTRY(createEffect)
// with `tarvex::AudioEffect* createEffect(tarvex::audioMasterCallback)`. The module is
// compiled with -fvisibility=hidden and linked with vst/PluginExport.map, so the entry
// VSTPluginMain and its old alias main are its only exported symbols.

namespace tarvex {

using EffectFactory = AudioEffect* (*)(audioMasterCallback audioMaster);

// Host's loading thread. Only a host answering 0 to the version query gets no plug-in;
// old hosts answer 2. No exception may leave the entry into the host.
inline AEffect* pluginEntry(audioMasterCallback audioMaster, EffectFactory createEffect)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try {
        AudioEffect* effect = createEffect(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // namespace tarvex

#define TARVEX_VST_EXPORT extern "C" __attribute__((visibility("default")))

// `main` cannot be declared as a C++ function of this signature, so the alias is a
// forwarding function whose symbol name is set with an assembler label.
#define TARVEX_VST_PLUGIN_ENTRY(createEffect)                                                                   \
    TARVEX_VST_EXPORT ::tarvex::AEffect* VSTPluginMain(::tarvex::audioMasterCallback audioMaster);              \
    TARVEX_VST_EXPORT ::tarvex::AEffect* VSTPluginMain(::tarvex::audioMasterCallback audioMaster)               \
    {                                                                                                           \
        return ::tarvex::pluginEntry(audioMaster, &(createEffect));                                             \
    }                                                                                                           \
    TARVEX_VST_EXPORT ::tarvex::AEffect* tarvexVstMainAlias(::tarvex::audioMasterCallback audioMaster)          \
        __asm__("main");                                                                                        \
    TARVEX_VST_EXPORT ::tarvex::AEffect* tarvexVstMainAlias(::tarvex::audioMasterCallback audioMaster)          \
    {                                                                                                           \
        return VSTPluginMain(audioMaster);                                                                      \
    }
