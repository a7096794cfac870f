#pragma once

#include "vst/VstABI.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvex::e2e {

// One call the plug-in made to the host.
struct HostCall
{
    AEffect* effect;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

// One plug-in instance, driven through its AEffect record only.
class Instance
{
public:
    explicit Instance(AEffect* effect) : effect(effect) {}

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) const
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    float parameter(int index) const { return effect->getParameter(effect, index); }
    void setParameter(int index, float value) const { effect->setParameter(effect, index, value); }
    std::vector<float> parameters() const;
    std::string chunk(bool preset = false) const;
    bool setChunk(const std::string& bytes, bool preset = false) const;
    int program() const { return static_cast<int>(call(effGetProgram)); }
    std::string programName(int index) const;
    std::string parameterDisplay(int index) const;

    // The editor's calls.
    bool openEditor(uintptr_t parent) const { return call(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 0; }
    void idle() const { call(effEditIdle); }
    void closeEditor() const { call(effEditClose); }
    ERect editorRect() const;
    intptr_t keyDown(int32_t character, int virt = 0, int modifiers = 0) const
    {
        return call(effEditKeyDown, character, virt, nullptr, static_cast<float>(modifiers));
    }
    intptr_t keyUp(int32_t character, int virt = 0, int modifiers = 0) const
    {
        return call(effEditKeyUp, character, virt, nullptr, static_cast<float>(modifiers));
    }

    // Audio thread: one block of silence in, the result thrown away.
    void processBlock(int frames) const;

    AEffect* const effect;
};

// A VST 2.4 host of the tests: loads Tarvex.so with dlopen, makes instances
// through VSTPluginMain and starts them as hosts do (open, rate, block size,
// mains on), and records every call the plug-in makes back (from any thread).
// One host per process at a time.
class TestHost
{
public:
    TestHost();
    ~TestHost();

    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    bool isLoaded() const { return entry != nullptr; }
    const std::string& loadError() const { return error; }

    // Null when the plug-in gives none.
    Instance* load();
    // effClose; the instance is gone.
    void unload(Instance* instance);

    std::vector<HostCall> takeCalls();
    void clearCalls() { takeCalls(); }

private:
    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    using Entry = AEffect* (*)(audioMasterCallback);
    void* module = nullptr;
    Entry entry = nullptr;
    std::string error;
    std::vector<std::unique_ptr<Instance>> instances;
    std::mutex callsLock;
    std::vector<HostCall> calls;
    static TestHost* current;
};

} // namespace tarvex::e2e
