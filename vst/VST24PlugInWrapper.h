#pragma once

#include "core/HeapBlock.h"
#include "core/String.h"
#include "framework/AudioApplicationHostHandler.h"
#include "gui/ParameterBinder.h"
#include "vst/AudioEffectX.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tarvex {

class AudioApplication;
class AudioApplicationCore;

// Presents one AudioApplication to a VST 2.4 host: translates the host's calls into
// operations of the application core and nothing else. Host parameter i is the i-th
// exported core parameter; one more parameter, "Reserved", follows them and carries
// the state-changed signal.
//
// Threads: hosts call from several threads at once (automation on the audio thread
// right before each block; loads, saves and renames on the UI thread and others). The
// line above each entry says where it may come from and what it may overlap; the core
// keeps the overlapping calls apart (its state lock, its processing gate, atomics).
class VST24PlugInWrapper : public AudioEffectX
{
public:
    // The way back from the core to the host.
    class VSTHostHandler : public AudioApplicationHostHandler
    {
    public:
        VSTHostHandler(audioMasterCallback audioMaster, VST24PlugInWrapper& wrapper);

        // Any thread, the audio thread included; no allocation. False, with `out`
        // untouched, when the host gives no time or a sample rate of 0 or less.
        bool getTimeInfo(TimeInfo& out) override;
        bool getTempoInfo(TempoInfo& out) override;
        // Editor's thread. Core indices without a host index are ignored.
        void beginEdit(int coreIndex) override;
        void automate(int coreIndex, float value) override;
        void endEdit(int coreIndex) override;
        // Host's other threads.
        void latencyChanged(int samples) override;
        void tailSizeChanged(int samples) override;
        // Thread of the change. Automates "Reserved" with a value it does not hold, so
        // the host marks its project modified; the stored value stays as it is.
        void stateChanged() override;
        // Thread of the change, no core lock held. Hosts read the new count, and are
        // told to (audioMasterIOChanged, audioMasterUpdateDisplay).
        void numProgramsChanged(int count) override;

    private:
        // The host's time record for every field TimeInfo reads, or null.
        const VstTimeInfo* requestTime();
        float drawSignalValue();

        audioMasterCallback audioMaster;
        VST24PlugInWrapper& wrapper;
        std::atomic<uint32_t> randomState;
    };

    // The host's editor calls, handed to the application's editor (VSTEditor.h).
    class VSTEditor;

    // Host's loading thread. Takes the application over (core and editor); it is
    // deleted with the wrapper.
    VST24PlugInWrapper(audioMasterCallback audioMaster, AudioApplication* application);
    ~VST24PlugInWrapper() override;

    // Host's loading thread: builds the product's application and its wrapper, or
    // returns null (nothing leaks) when that fails.
    static AudioEffect* createEffect(audioMasterCallback audioMaster);

    AudioApplicationCore* getCore() const { return core; }
    int getReservedIndex() const { return reservedIndex; }

    // Any non-audio thread; overlaps anything but close.
    void open() override;
    // Any non-audio thread, once the host has stopped calling everything else.
    void close() override;
    // Any non-audio thread; may overlap a block, which it waits for (the core's gate).
    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int frames) override;

    // The audio thread; overlaps every other entry. Wait-free: a block that meets a
    // rate, block-size or reset change in progress comes out silent.
    void processReplacing(float** inputs, float** outputs, int frames) override;
    void processDoubleReplacing(double** inputs, double** outputs, int frames) override;

    // Any thread, the audio thread included; overlaps everything. Wait-free, no
    // allocation, no lock.
    void setParameter(int index, float value) override;
    float getParameter(int index) override;
    // Any non-audio thread; overlaps everything (parameters never change shape).
    // Names, labels and displays are cut to 8 characters.
    void getParameterName(int index, char* text) override;
    void getParameterLabel(int index, char* label) override;
    void getParameterDisplay(int index, char* text) override;
    // The full name in properties->label, for hosts that show more than 8 characters.
    bool getParameterProperties(int index, VstParameterProperties* properties) override;

    // Any non-audio thread; overlaps everything (state calls take the core's state lock).
    int getProgram() override;
    void setProgram(int program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int category, int index, char* text) override;

    // Any non-audio thread; overlaps everything, getChunk on other threads included.
    // *data stays valid until the same thread's next getChunk (each thread has a
    // buffer of its own), or until close.
    int getChunk(void** data, bool isPreset) override;
    // Any non-audio thread; overlaps everything. Answers 0 for a chunk that is refused
    // (state unchanged); getLastErrorText says why.
    int setChunk(void* data, int byteSize, bool isPreset) override;
    bool getLastErrorText(char* text, std::size_t size) override;

    // Any non-audio thread; constant answers.
    int getGetTailSize() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int getVendorVersion() override;

private:
    static int countExportedParameters(const AudioApplicationCore& core);
    int toCoreIndex(int hostIndex) const { return parameterMap.getParameterIndex(hostIndex, ParameterBinder::unbound); }
    int toHostIndex(int coreIndex) const { return parameterMap.getTag(coreIndex, ParameterBinder::unbound); }

    // A chunk handed to a host thread, kept until that thread asks again.
    struct ChunkSlot
    {
        std::thread::id owner;
        uint64_t lastUse = 0;
        HeapBlock<char> bytes;
    };
    // Threads that read chunks: the UI thread, a saving thread, a scanner. A ninth
    // thread takes over the slot used longest ago.
    static constexpr int numChunkSlots = 8;

    AudioApplication* application;
    AudioApplicationCore* core;
    VSTHostHandler hostHandler;
    // Host index as tag, core index as parameter index. Fixed at construction.
    ParameterBinder parameterMap;
    int32_t reservedIndex;
    std::atomic<float> reservedValue{ 0.0f };

    std::mutex chunkLock; // the slots and the last error; never taken on the audio thread
    ChunkSlot chunkSlots[numChunkSlots];
    uint64_t chunkUses = 0;
    String lastChunkError;
    // Only when the application has an editor.
    std::unique_ptr<VSTEditor> editorBridge;
};

} // namespace tarvex
