/*
 * Drives the plug-in library through its AEffect records, as a VST host would. TestHost loads the
 * library and its entry point, makes Instances whose startup calls follow a fixed order, and
 * unloads them last-first on destruction. The static callback it hands to the plug-in records each
 * call into the host that exists at that moment, under a lock. Instance turns dispatcher opcodes
 * into typed calls and copies what the plug-in returns.
 */
#include "TestHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace tarvex::e2e {

// The static callback has no host argument, so it reaches the recording host through this pointer.
TestHost* TestHost::current = nullptr;

std::vector<float> Instance::parameters() const
{
    std::vector<float> values;
    for (int i = 0; i < effect->numParams; ++i)
        values.push_back(parameter(i));
    return values;
}

std::string Instance::chunk(bool preset) const
{
    void* data = nullptr;
    // The plug-in keeps the chunk's memory; its bytes are copied into the string before any later
    // call can change them.
    const intptr_t size = call(effGetChunk, preset ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return std::string();
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

bool Instance::setChunk(const std::string& bytes, bool preset) const
{
    // A writable copy, whose pointer is a real one even when it holds no bytes.
    std::string copy = bytes;
    return call(effSetChunk, preset ? 1 : 0, static_cast<intptr_t>(copy.size()), copy.data()) != 0;
}

std::string Instance::programName(int index) const
{
    char name[256] = {};
    // A zero reply gives an empty name even if the plug-in wrote into the buffer.
    if (call(effGetProgramNameIndexed, index, 0, name) == 0)
        return std::string();
    return name;
}

std::string Instance::parameterDisplay(int index) const
{
    char text[256] = {};
    call(effGetParamDisplay, index, 0, text);
    return text;
}

ERect Instance::editorRect() const
{
    ERect* rect = nullptr;
    if (call(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        return ERect {};
    return *rect;
}

void Instance::processBlock(int frames) const
{
    // Both input channels share one silent buffer; the outputs are sized for frames so the plug-in
    // may write all of them.
    std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
    std::vector<float> left(static_cast<size_t>(frames));
    std::vector<float> right(static_cast<size_t>(frames));
    float* inputs[2] = {silence.data(), silence.data()};
    float* outputs[2] = {left.data(), right.data()};
    effect->processReplacing(effect, inputs, outputs, frames);
}

TestHost::TestHost()
{
    module = dlopen(TARVEX_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        error = dlerror();
        return;
    }
    entry = reinterpret_cast<Entry>(dlsym(module, "VSTPluginMain"));
    if (entry == nullptr)
        error = "no VSTPluginMain";
    // Set only once the library is open; calls are recorded from then until the destructor clears
    // it.
    current = this;
}

TestHost::~TestHost()
{
    // Unloaded last first, each with mains off and close, before the library whose code they run
    // is closed.
    while (!instances.empty())
        unload(instances.back().get());
    if (module != nullptr)
        dlclose(module);
    current = nullptr;
}

Instance* TestHost::load()
{
    if (entry == nullptr)
        return nullptr;
    AEffect* effect = entry(&TestHost::callback);
    if (effect == nullptr)
        return nullptr;
    instances.push_back(std::make_unique<Instance>(effect));
    Instance* instance = instances.back().get();
    // Startup order: open, sample rate 48000, block size 256, then mains on.
    instance->call(effOpen);
    instance->call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    instance->call(effSetBlockSize, 0, 256);
    instance->call(effMainsChanged, 0, 1);
    return instance;
}

void TestHost::unload(Instance* instance)
{
    const auto it = std::find_if(instances.begin(), instances.end(),
                                 [&](const std::unique_ptr<Instance>& i) { return i.get() == instance; });
    // A pointer this host did not make is ignored.
    if (it == instances.end())
        return;
    instance->call(effMainsChanged, 0, 0);
    instance->call(effClose);
    // Erasing deletes the Instance wrapper, so the caller's pointer dangles from here on.
    instances.erase(it);
}

std::vector<HostCall> TestHost::takeCalls()
{
    std::lock_guard<std::mutex> hold(callsLock);
    std::vector<HostCall> taken;
    taken.swap(calls);
    return taken;
}

intptr_t TestHost::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void*, float opt)
{
    // The version query is answered before recording, so it never shows among the recorded calls.
    if (opcode == audioMasterVersion)
        return 2400;
    if (current != nullptr)
    {
        // Locked because the plug-in may call back from its audio or editor threads while the test
        // takes the calls.
        std::lock_guard<std::mutex> hold(current->callsLock);
        current->calls.push_back(HostCall {effect, opcode, index, value, opt});
    }
    switch (opcode)
    {
    case audioMasterIOChanged:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 1;
    default:
        return 0;
    }
}

} // namespace tarvex::e2e
