#pragma once

// A plug-in module loaded the way a Linux host loads it (dlopen, VSTPluginMain) and
// instances driven through their AEffect record only.

#include "vst/VstABI.h"

#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvex::test {

using PluginEntry = AEffect* (*)(audioMasterCallback);

// Answers like a host that knows nothing but its version; everything else, the vendor
// and product strings included, comes back empty, as from Ardour.
inline std::intptr_t versionOnlyHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The module stays loaded for the object's life.
class PluginModule {
public:
    explicit PluginModule(const char* path = TARVEX_PLUGIN)
    {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            error = why != nullptr ? why : "dlopen failed";
            return;
        }
        entry = reinterpret_cast<PluginEntry>(dlsym(handle, "VSTPluginMain"));
        if (entry == nullptr)
            error = "no VSTPluginMain";
    }
    ~PluginModule()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool isLoaded() const { return entry != nullptr; }
    const std::string& getError() const { return error; }
    PluginEntry getEntry() const { return entry; }

private:
    void* handle = nullptr;
    PluginEntry entry = nullptr;
    std::string error;
};

// One plug-in instance, closed (and so deleted) when it goes.
class PluginInstance {
public:
    explicit PluginInstance(PluginEntry entry, audioMasterCallback host = &versionOnlyHost)
        : effect(entry != nullptr ? entry(host) : nullptr)
    {
    }
    ~PluginInstance()
    {
        if (effect != nullptr)
            call(effClose);
    }
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    std::intptr_t call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void set(std::int32_t index, float value) { effect->setParameter(effect, index, value); }
    float get(std::int32_t index) { return effect->getParameter(effect, index); }

    // The usual start: open, rate, block size, mains on.
    void start(float rate, int block)
    {
        call(effOpen);
        call(effSetSampleRate, 0, 0, nullptr, rate);
        call(effSetBlockSize, 0, block);
        call(effMainsChanged, 0, 1);
    }

    std::string chunk(bool preset)
    {
        void* data = nullptr;
        const std::intptr_t size = call(effGetChunk, preset ? 1 : 0, 0, &data);
        return size > 0 && data != nullptr ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                                           : std::string();
    }

    std::intptr_t setChunk(std::string bytes, bool preset)
    {
        char none = 0; // a real pointer even for no bytes
        void* data = bytes.empty() ? &none : static_cast<void*>(bytes.data());
        return call(effSetChunk, preset ? 1 : 0, static_cast<std::intptr_t>(bytes.size()), data);
    }

    std::string text(std::int32_t opcode, std::int32_t index = 0)
    {
        char buffer[256] = {};
        call(opcode, index, 0, buffer);
        return buffer;
    }

    template <typename T>
    void process(T** inputs, T** outputs, int frames);

    AEffect* effect;
};

template <>
inline void PluginInstance::process(float** inputs, float** outputs, int frames)
{
    effect->processReplacing(effect, inputs, outputs, frames);
}

template <>
inline void PluginInstance::process(double** inputs, double** outputs, int frames)
{
    effect->processDoubleReplacing(effect, inputs, outputs, frames);
}

} // namespace tarvex::test
