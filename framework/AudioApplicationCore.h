#pragma once

#include "core/Array.h"
#include "core/File.h"
#include "core/HeapBlock.h"
#include "core/Observable.h"
#include "core/OwnedPointersArray.h"
#include "core/Result.h"
#include "core/ScopedPointer.h"
#include "core/String.h"
#include "core/Uncopyable.h"
#include "core/Variant.h"
#include "framework/AudioApplicationDescriptor.h"
#include "framework/AudioApplicationHostHandler.h"
#include "framework/AudioApplicationParameter.h"
#include "framework/AudioProcessor.h"
#include "presets/Program.h"
#include "presets/ProgramBank.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tarvex {

// The processing half of a plug-in application and the one object the host
// adapter and the editor talk to: host-visible parameters, the program bank
// with its current program, routing modes, latency and tail, the host's
// stored state and bank files. Product cores derive from it, install their
// parameters and routing modes and implement the processing entries.
//
// Invariant: the bank holds at least one program and the current index
// names one of them, so there is always a current program to apply.
//
// Threads. Hosts call from several threads at once: automation arrives on the
// audio thread right before each block, while their UI thread loads projects
// and presets and another thread saves them. Three rules keep them apart:
// - The audio thread never touches the bank or its program records. Host
//   automation (setParameterValueFromHost) only stores into the parameters'
//   atomic values and records the change; the current program's record
//   catches up on the state side, before anything reads it.
// - Everything that reads or changes the bank and its records (the state
//   side: programs, state, bank files, metadata, events) runs under one
//   recursive state lock that the audio thread never takes. A state load
//   builds the new bank aside and swaps it in under that lock.
// - Rate, block-size, reset, suspend and resume wait for a running block to
//   end (the processing gate); the audio thread only tries the gate and, in
//   the rare block that meets such a change, outputs silence instead of
//   waiting.
// Events are delivered on the state side: synchronously by the thread that
// made a change there, and for host automation by deliverPendingEvents().
class AudioApplicationCore : public AudioProcessor, public Observable, private Uncopyable
{
public:
    // Every event of the core carries this source name. Receivers compare it
    // by address, so it is one array object, not a literal per unit.
    static constexpr char eventSourceName[] = "AudioApplicationCoreEvent";

    enum EventType : int32_t
    {
        parameterChangedEvent = 0, // payload ParameterChange
        metadataChangedEvent = 3,  // payload MetadataChange
        routingChangedEvent = 8,   // payload RoutingType
        programChangedEvent = 9    // payload Program (a copy)
    };

    struct ParameterChange
    {
        int32_t index;
        float value; // normalised
    };

    struct MetadataChange
    {
        String key;
        Variant value;
    };

    struct SupportedRoutingMode
    {
        RoutingType type;
        String name; // shown in the editor's routing menu
    };

    // Every parameter place holds a placeholder "Param <i>" (0 to 1, default
    // 0.5) until the product installs its own; the bank "Default" holds one
    // copy of the default program.
    AudioApplicationCore(const AudioApplicationDescriptor& descriptor, float sampleRate);
    ~AudioApplicationCore() override;

    using AudioProcessor::getState;
    using AudioProcessor::setState;

    // Host's other threads; no allocation. Tells the host only of a real change.
    virtual void setLatency(int samples);
    // Host's other threads; no allocation. Always tells the host.
    virtual void setTailSize(int samples);
    // Any non-audio thread; each waits for a running block to end (the
    // processing gate), so they may overlap processing.
    virtual void suspend();
    virtual void resume();
    void setSampleRate(float rate) override;
    void setBlockSize(int frames) override;
    void reset() override;

    // Audio thread; wait-free, no allocation. Runs the block unless a rate,
    // block-size or reset change holds the gate at this moment; that block
    // comes out silent.
    void process(float** inputs, float** outputs, int numInputs, int numOutputs, int frames) override;
    void process(double** inputs, double** outputs, int numInputs, int numOutputs, int frames) override;

    // The processing gate, also for what a host program feeds the blocks (a
    // looped file): one gate keeps every such change apart from processing.
    // Any non-audio thread: holds it, waiting for a running block to end. It
    // is recursive, so the holder may call the gated operations.
    std::unique_lock<std::recursive_mutex> holdProcessingGate()
    {
        return std::unique_lock<std::recursive_mutex>(processingGate);
    }
    // Audio thread; never waits, no allocation. The gate if no change holds
    // it at this moment; a block's own preparation taken inside it may be
    // followed by process(), which enters again.
    std::unique_lock<std::recursive_mutex> tryProcessingGate()
    {
        return std::unique_lock<std::recursive_mutex>(processingGate, std::try_to_lock);
    }

    // State side: any non-audio thread, under the state lock; allocates.
    // `out` becomes the UTF-8 JSON text (no terminating zero) of the current
    // program, or of the whole bank.
    virtual void getState(HeapBlock<char>& out, bool currentProgramOnly);
    // State side; allocates. Reads a program into the current program, or a
    // whole bank (built aside, then swapped in), and applies the current
    // program. On failure nothing changes. A bank without programs is
    // refused; a bank's current index outside its programs selects program 0.
    virtual Result setState(const HeapBlock<char>& in, bool currentProgramOnly);

    // Editor's thread; no allocation. Gestures of parameters the host is not
    // to hear of are not reported.
    virtual void beginParameterEdit(int index);
    virtual void endParameterEdit(int index);

    // Any thread; no allocation. True when the first byte that is neither a
    // space nor a tab opens a JSON object or array.
    virtual bool isStateText(const HeapBlock<char>& head) const;

protected:
    // Called before a value is taken; a failure leaves everything as it was.
    virtual Result validateParameterValue(int index, float value);
    virtual Result validateMetadataValue(const String& key, const Variant& value);

    // Product cores forward values to their processors here. Run on the
    // thread of the change; may run on the audio thread (host automation),
    // so wait-free and without allocation.
    virtual void onParameterChanged(int index, float value);
    virtual void onMetadataChanged(const String& key, const Variant& value);
    virtual void onProgramChanged(Program& program);
    virtual void onSuspend();
    virtual void onResume();
    // Audio thread, inside the gate, before each block of the channel-array
    // entries is routed.
    virtual void onProcessBlock();

    // Posts the routing event.
    void onRoutingChanged(RoutingType routing) override;

public:
    // ---- Parameters ----

    // Construction of a product core. Takes the parameter out of `parameter`
    // and deletes any parameter at `index`. The default and the current
    // program take the parameter's name and default value (also as stored
    // value, so a fresh core has nothing to revert); every program of the
    // bank takes the name, so programs are written and read under it. An
    // index out of range deletes the parameter and changes nothing.
    void installParameter(int index, ScopedPointer<AudioApplicationParameter>& parameter);
    // Construction of a product core. Gives the default program and every
    // program of the bank the metadata entry (value and stored value), or
    // replaces its value; programs read from text keep only known keys.
    void installMetadata(const String& key, const Variant& defaultValue);

    // Any thread. Null when `index` is out of range. Parameters are fixed
    // after construction; only their atomic values change.
    const AudioApplicationParameter* getParameter(int index) const;
    int getNumParameters() const { return parameters.size(); }

    // Any thread, the audio thread included: wait-free, no allocation, no
    // lock. The host's automation entry: validates, stores the normalised
    // value in the parameter and calls onParameterChanged (unless filtered).
    // The current program's record takes the value, and observers get the
    // parameter event, on the state side later.
    Result setParameterValueFromHost(int index, float value);

    // State side. The same, and the value is stored in the current program.
    Result applyParameterValue(int index, float value);
    // The same, then the parameter event.
    Result setParameterValue(int index, float value);
    // The same, then, on success, the new value to the host unless the
    // parameter is not to be announced. Editor's thread.
    Result setParameterValueAndAutomate(int index, float value);

    // State side: posts the events that host automation left for it (the
    // routing event of a "Mode"-like change, then one parameter event per
    // parameter changed since, with its current value). The editor calls it
    // on every idle tick.
    void deliverPendingEvents();

    // State side; may allocate.
    Result applyMetadataValue(const String& key, const Variant& value);
    Result setMetadataValue(const String& key, const Variant& value);
    // The same, then, on success, tells the host that the stored state changed.
    Result setMetadataValueAndNotifyHost(const String& key, const Variant& value);

    // While set, only parameters flagged both host-not-notified and internal
    // reach onParameterChanged through applyParameterValue.
    bool isParameterHooksFiltered() const { return parameterHooksFiltered.load(std::memory_order_relaxed); }
    void setParameterHooksFiltered(bool filtered) { parameterHooksFiltered.store(filtered, std::memory_order_relaxed); }

    // ---- Programs ----
    // All on the state side (any non-audio thread, under the state lock);
    // they may allocate.

    // Any thread.
    int getCurrentProgramIndex() const { return currentProgram.load(std::memory_order_relaxed); }
    // Copies taken under the state lock, safe on any non-audio thread.
    int getNumPrograms() const;
    // Empty for an index outside the bank.
    String getProgramName(int index) const;
    Program copyCurrentProgram() const;
    // References into the bank, with the current record brought up to date:
    // valid until the next state change. A caller on a thread that may meet
    // a state load on another thread holds lockState() while it reads.
    const Program& getCurrentProgram() const;
    const ProgramBank& getProgramBank() const;
    std::unique_lock<std::recursive_mutex> lockState() const { return std::unique_lock<std::recursive_mutex>(stateLock); }

    // Makes `index` current and applies it when it differs from the current
    // index or `force` is set. An index outside the bank is ignored.
    void selectProgram(int index, bool force);
    // Pushes every value of the current program through the hooks and posts
    // its parameter, metadata and program events.
    void applyCurrentProgram();

    // A copy of `program` replaces the bank's program of the same name or is
    // appended. With `select` that copy becomes current and is applied; a
    // replaced current program is applied in any case.
    void addProgram(const Program& program, bool select);
    // Refuses (false) the current program and indices outside the bank. A
    // program before the current one moves the current index down by one.
    bool removeProgram(int index);
    void setBankName(const String& name);

    // The current values become the stored ones; the program is no longer modified.
    void storeProgram();
    // Back to the stored values, then applied.
    void revertProgram();
    // Parameter values (up to the smaller count) and metadata of `source`, then applied.
    void pasteIntoProgram(const Program& source);
    void setProgramName(const String& name);

    // ---- Bank files ----
    // State side (the editor's thread); file I/O.

    // Fails with "Error opening the file." or "Error parsing the file.", or
    // with the reason setState gives; the bank is unchanged on failure.
    Result loadBank(const File& file);
    // Writes the bank as one line of JSON. The text goes to a temporary file
    // beside the target, which replaces the target only once every byte is
    // on the disk; on failure the old file is left as it was. Success has an
    // empty message.
    Result saveBank(const File& file);

    // ---- Routing ----
    // Construction of a product core, or the host's other threads.

    // Registers a mode the channel counts allow (a type registered twice, or
    // one the counts do not allow, is ignored). The first mode, or one with
    // `makeCurrent`, becomes the routing.
    void addSupportedRoutingMode(RoutingType type, const String& name, bool makeCurrent);
    // Any non-audio thread; waits for a running block to end. Mode i of n
    // for a value in [i/n, (i+1)/n), the last one for 1; the routing event
    // is posted even when the routing stays. Nothing happens while no mode
    // is registered.
    void setRoutingFromNormalised(float value);
    const Array<SupportedRoutingMode>& getRoutingModes() const { return routingModes; }

protected:
    // Any thread once construction is over (the modes no longer change); no
    // allocation. The mode setRoutingFromNormalised would select, or null
    // while no mode is registered.
    const SupportedRoutingMode* routingModeForNormalised(float value) const;

public:

    // ---- Host ----

    // Host adapter, once, before the host's first call.
    void setHostHandler(AudioApplicationHostHandler* handler) { hostHandler = handler; }
    AudioApplicationHostHandler* getHostHandler() const { return hostHandler; }
    const AudioApplicationDescriptor& getDescriptor() const { return descriptor; }
    int getLatency() const { return latency.load(std::memory_order_relaxed); }
    int getTailSize() const { return tailSize.load(std::memory_order_relaxed); }

private:
    template <typename Sample>
    void processGated(Sample** inputs, Sample** outputs, int numInputs, int numOutputs, int frames);
    AudioApplicationParameter* parameterAt(int index) const;
    // State side.
    Program& currentProgramRecord() const { return *bank.getProgram(getCurrentProgramIndex()); }
    void makeCurrent(int index);
    // State side: copies what host automation stored in the parameters into
    // the current program's record.
    void catchUpCurrentProgram() const;
    // Stores, validates and runs the hook; shared by both automation paths.
    Result applyToParameter(int index, float value);
    // Tells the host when the number of programs changed. Called with the
    // state lock released, so a host that calls back from another thread
    // cannot deadlock with us.
    void announceProgramCount();
    // Builds the event only for registered observers, so that an unobserved
    // core does not allocate. Inside host automation the event is left for
    // deliverPendingEvents() instead.
    template <typename T>
    void post(EventType type, const T& payload);
    void deferEvent(EventType type, int index, RoutingType routing);

    const AudioApplicationDescriptor& descriptor;
    std::atomic<int32_t> latency{ 0 };
    std::atomic<int32_t> tailSize{ 0 };
    OwnedPointersArray<AudioApplicationParameter> parameters;
    // The bank and every record in it belong to the state side.
    mutable ProgramBank bank;
    std::atomic<int32_t> currentProgram{ 0 };
    AudioApplicationHostHandler* hostHandler = nullptr;
    Array<SupportedRoutingMode> routingModes;
    std::atomic<bool> parameterHooksFiltered{ false };

    mutable std::recursive_mutex stateLock;
    std::recursive_mutex processingGate;
    // Set by host automation after it stored a value; taken by the state side.
    mutable std::atomic<bool> currentProgramBehind{ false };
    // Events host automation left for the state side: one flag per
    // parameter, and the last routing (-1 for none).
    std::unique_ptr<std::atomic<bool>[]> deferredParameterEvents;
    std::atomic<bool> eventsDeferred{ false };
    std::atomic<int32_t> deferredRouting{ -1 };
    // The program count hosts were last told of.
    std::atomic<int32_t> announcedPrograms{ 1 };
};

} // namespace tarvex
