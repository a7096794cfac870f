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

#include <cstdint>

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
// Threads: nothing here is locked. Processing runs on the audio thread;
// parameter, program and state calls come from the host's other threads or
// the editor's thread, one at a time. Events are delivered synchronously on
// the thread that made the change.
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
    // Host's other threads, outside processing.
    virtual void suspend();
    virtual void resume();

    // Host's other threads or the editor's; allocates. `out` becomes the
    // UTF-8 JSON text (no terminating zero) of the current program, or of
    // the whole bank.
    virtual void getState(HeapBlock<char>& out, bool currentProgramOnly);
    // Host's other threads or the editor's; allocates. Reads a program into
    // the current program, or a whole bank, and applies the current program.
    // On failure nothing changes. A bank without programs is refused; a
    // bank's current index outside its programs selects program 0.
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
    // thread of the change; may run on the audio thread (host automation).
    virtual void onParameterChanged(int index, float value);
    virtual void onMetadataChanged(const String& key, const Variant& value);
    virtual void onProgramChanged(Program& program);
    virtual void onSuspend();
    virtual void onResume();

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

    // Any thread. Null when `index` is out of range.
    const AudioApplicationParameter* getParameter(int index) const;
    int getNumParameters() const { return parameters.size(); }

    // Host's other threads, the editor's, or the audio thread (hosts play
    // automation there). No allocation while no observer is registered.
    // Stores the normalised value in the current program and the parameter
    // and calls onParameterChanged (unless filtered, see below).
    Result applyParameterValue(int index, float value);
    // The same, then the parameter event.
    Result setParameterValue(int index, float value);
    // The same, then, on success, the new value to the host unless the
    // parameter is not to be announced. Editor's thread.
    Result setParameterValueAndAutomate(int index, float value);

    // Host's other threads or the editor's; may allocate.
    Result applyMetadataValue(const String& key, const Variant& value);
    Result setMetadataValue(const String& key, const Variant& value);
    // The same, then, on success, tells the host that the stored state changed.
    Result setMetadataValueAndNotifyHost(const String& key, const Variant& value);

    // While set, only parameters flagged both host-not-notified and internal
    // reach onParameterChanged through applyParameterValue.
    bool isParameterHooksFiltered() const { return parameterHooksFiltered; }
    void setParameterHooksFiltered(bool filtered) { parameterHooksFiltered = filtered; }

    // ---- Programs ----
    // All on the host's other threads or the editor's; they may allocate.

    int getCurrentProgramIndex() const { return currentProgram; }
    const Program& getCurrentProgram() const { return *bank.getProgram(currentProgram); }
    const ProgramBank& getProgramBank() const { return bank; }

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
    // Editor's thread; file I/O.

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
    // Mode i of n for a value in [i/n, (i+1)/n), the last one for 1; the
    // routing event is posted even when the routing stays. Nothing happens
    // while no mode is registered.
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
    int getLatency() const { return latency; }
    int getTailSize() const { return tailSize; }

private:
    AudioApplicationParameter* parameterAt(int index) const;
    Program& currentProgramRecord() const { return *bank.getProgram(currentProgram); }
    void makeCurrent(int index);
    // Builds the event only for registered observers, so that an unobserved
    // core does not allocate.
    template <typename T>
    void post(EventType type, const T& payload);

    const AudioApplicationDescriptor& descriptor;
    int32_t latency = 0;
    int32_t tailSize = 0;
    OwnedPointersArray<AudioApplicationParameter> parameters;
    ProgramBank bank;
    int32_t currentProgram = 0;
    AudioApplicationHostHandler* hostHandler = nullptr;
    Array<SupportedRoutingMode> routingModes;
    bool parameterHooksFiltered = false;
};

} // namespace tarvex
