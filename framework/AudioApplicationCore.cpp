/*
 * Implements the application core's host-facing entry points around three pieces of shared state:
 * the parameters' atomic values, the program bank guarded by the recursive state lock, and the
 * processing gate that the audio block only tries. Host automation writes parameter values and
 * raises flags (currentProgramBehind and the deferred event flags) without locking. State-side
 * methods call catchUpCurrentProgram before they read the current record, and deliverPendingEvents
 * later posts what automation left. Program changes go through makeCurrent and
 * applyCurrentProgram, which push the record to the parameters, hooks and observers. Bank files
 * are read whole into setState and written to a temporary file that is renamed over the target.
 */
#include "framework/AudioApplicationCore.h"

#include "core/Event.h"
#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "core/JSON.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace tarvex {

namespace {

// Bytes loadBank reads first, so that isStateText can decide whether the file may be JSON before
// the whole file is read.
constexpr int64_t stateTextHeadSize = 64;

// Depth of host automation on this thread: events raised inside it are left
// for the state side instead of being built here (the audio thread must not
// allocate, nor walk an observer list the UI thread may be changing).
thread_local int hostAutomationDepth = 0;

// Raised for the length of setParameterValueFromHost, so any post() reached from its hooks on that
// thread, onRoutingChanged included, defers instead of building an event; it counts, so nested
// scopes are allowed.
struct HostAutomationScope
{
    HostAutomationScope() { ++hostAutomationDepth; }
    ~HostAutomationScope() { --hostAutomationDepth; }
};

// Zeroes `frames` samples of each output channel that is not null; for example, 256 float frames
// clear 1024 bytes per channel. A null array, or a frame count of zero or less, writes nothing.
template <typename T>
void silence(T** outputs, int numOutputs, int frames)
{
    if (outputs == nullptr || frames <= 0)
        return;
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(T));
}
// Buffer size handed to the output stream that writes the temporary bank file.
constexpr int64_t bankWriteBufferSize = 16384;

// True when the channel counts can carry the routing: every mode needs at least one input and one
// output, the stereo-output modes need two outputs, and the stereo-input modes need two inputs as
// well. A value outside the listed enumerators reaches the final false.
bool routingAllowed(RoutingType type, int numInputs, int numOutputs)
{
    if (numInputs < 1 || numOutputs < 1)
        return false;
    switch (type)
    {
        case RoutingType::MonoToMono: return true;
        case RoutingType::MonoToStereo:
        case RoutingType::MonoToStereoSecond: return numOutputs >= 2;
        case RoutingType::StereoToStereo:
        case RoutingType::StereoToStereoSecond: return numInputs >= 2 && numOutputs >= 2;
    }
    return false;
}

// The file a save replaces: a symbolic link is followed, so the link stays
// and its target gets the new text.
String resolveSaveTarget(const File& file)
{
    const char* path = file.getFullPathName().toRawUTF8();
    struct stat info;
    // A path that is not a symbolic link, or cannot be examined or resolved, is returned
    // unchanged; a link whose target does not exist fails realpath, so the link itself is then
    // replaced.
    if (path == nullptr || lstat(path, &info) != 0 || !S_ISLNK(info.st_mode))
        return file.getFullPathName();
    // realpath follows every link in the chain and returns a malloc'd absolute path, which is
    // freed once it has been copied into the String.
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return file.getFullPathName();
    const String target(resolved);
    std::free(resolved);
    return target;
}

// Creates an empty file of a fresh name in `folder` and returns its path, or
// an empty text. An existing target's permissions are kept; a new file gets
// the usual 0644 under the user's umask.
String createTemporaryFile(const File& folder, const char* targetPath)
{
    // Shared by all calls in the process; with the process id also in the name, two saves running
    // at once do not try the same name first.
    static std::atomic<unsigned> counter{0};
    struct stat target;
    // Whether a file already exists at the target; only then are its permission bits copied onto
    // the new file.
    const bool replacing = stat(targetPath, &target) == 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const String name = String(".tarvex-bank-") + String(static_cast<int32_t>(getpid()), "%d") + "-"
                          + String(static_cast<uint32_t>(counter.fetch_add(1)), "%u") + ".tmp";
        const String path = folder.getChildFile(name).getFullPathName();
        // O_EXCL makes the open fail with EEXIST on a name that is already taken, and the loop
        // answers by trying the next counter value, up to 100 names; any other error gives up at
        // once with an empty text.
        const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return String();
        }
        if (replacing)
            fchmod(fd, target.st_mode & 07777);
        ::close(fd);
        return path;
    }
    return String();
}

// Makes a finished rename durable; a failure here loses nothing that is
// already written, so it is not reported.
void syncFolder(const File& folder)
{
    // O_DIRECTORY makes the open fail on anything but a directory, and then nothing is synced.
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    ::close(fd);
}

} // namespace

AudioApplicationCore::AudioApplicationCore(const AudioApplicationDescriptor& descriptor, float sampleRate)
    : AudioProcessor(sampleRate, descriptor.getNumInputs(), descriptor.getNumOutputs()),
      descriptor(descriptor),
      bank("Default", descriptor)
{
    // A negative parameter count is treated as zero.
    const int n = descriptor.getNumParameters() > 0 ? descriptor.getNumParameters() : 0;
    // The trailing () value-initialises every flag to false. At least one element is allocated
    // even with no parameters, and deferEvent only touches indices below parameters.size().
    deferredParameterEvents.reset(new std::atomic<bool>[static_cast<size_t>(n > 0 ? n : 1)]());
    parameters.setCount(n);
    for (int i = 0; i < n; ++i)
    {
        // Each place is filled at once, so the default and current programs have a name and a
        // default value for every index before installParameter replaces them.
        ScopedPointer<AudioApplicationParameter> placeholder(new AudioApplicationParameter(
            String("Param ") + String(static_cast<int32_t>(i), "%d"), ParameterRange(0.0f, 1.0f), String(""),
            "%.2f", 0, 0.5f));
        installParameter(i, placeholder);
    }
}

AudioApplicationCore::~AudioApplicationCore() = default;

// ---- Host-facing virtual operations ----

void AudioApplicationCore::setLatency(int samples)
{
    if (samples == latency)
        return;
    latency = samples;
    if (hostHandler != nullptr)
        hostHandler->latencyChanged(samples);
}

void AudioApplicationCore::setTailSize(int samples)
{
    tailSize = samples;
    if (hostHandler != nullptr)
        hostHandler->tailSizeChanged(samples);
}

void AudioApplicationCore::suspend()
{
    // The gate stays held until the hook returns, so onSuspend never runs during a block; because
    // the gate is recursive, the hook may call the other gated operations.
    const auto gate = holdProcessingGate();
    onSuspend();
}

void AudioApplicationCore::resume()
{
    const auto gate = holdProcessingGate();
    onResume();
}

void AudioApplicationCore::setSampleRate(float rate)
{
    // Held across the base-class change so that no block runs while it is under way; setBlockSize
    // and reset below work the same way.
    const auto gate = holdProcessingGate();
    AudioProcessor::setSampleRate(rate);
}

void AudioApplicationCore::setBlockSize(int frames)
{
    const auto gate = holdProcessingGate();
    AudioProcessor::setBlockSize(frames);
}

void AudioApplicationCore::reset()
{
    const auto gate = holdProcessingGate();
    AudioProcessor::reset();
}

template <typename Sample>
void AudioApplicationCore::processGated(Sample** inputs, Sample** outputs, int numInputs, int numOutputs, int frames)
{
    // Only a try-lock: when a non-audio thread holds the gate, the block is not delayed but
    // silenced, and its inputs are not processed.
    const auto gate = tryProcessingGate();
    if (!gate.owns_lock())
    {
        silence(outputs, numOutputs, frames);
        return;
    }
    // onProcessBlock runs inside the same gate, before the base class routes and processes the
    // block.
    onProcessBlock();
    AudioProcessor::process(inputs, outputs, numInputs, numOutputs, frames);
}

void AudioApplicationCore::process(float** inputs, float** outputs, int numInputs, int numOutputs, int frames)
{
    // Both sample types share processGated, so float and double blocks take the gate in the same
    // way.
    processGated(inputs, outputs, numInputs, numOutputs, frames);
}

void AudioApplicationCore::process(double** inputs, double** outputs, int numInputs, int numOutputs, int frames)
{
    processGated(inputs, outputs, numInputs, numOutputs, frames);
}

void AudioApplicationCore::getState(HeapBlock<char>& out, bool currentProgramOnly)
{
    // The JSON tree is built under the state lock, after automation has been caught up, so it
    // holds the live values; it is turned into text after the lock is released.
    Variant json(Variant::TypeObject);
    {
        const auto lock = lockState();
        catchUpCurrentProgram();
        if (currentProgramOnly)
            currentProgramRecord().toJSON(json);
        else
            bank.toJSON(json);
    }
    const String text = JSON::toText(json);
    const int64_t size = text.byteSize(false);
    // If the buffer cannot be sized, `out` is freed and left empty; saveBank treats an empty
    // result as a write failure.
    if (!out.reallocate(size))
    {
        out.free();
        return;
    }
    if (size > 0)
        std::memcpy(out.getData(), text.toRawUTF8(), static_cast<size_t>(size));
}

Result AudioApplicationCore::setState(const HeapBlock<char>& in, bool currentProgramOnly)
{
    Variant json;
    // A parse failure returns the parser's own result before any lock is taken or anything
    // changes.
    const Result parsed = JSON::parse(in.getData(), in.getSize(), json);
    if (!parsed.isOK())
        return parsed;

    if (currentProgramOnly)
    {
        const auto lock = lockState();
        // Read into a copy: a program that fails half-way must not show.
        catchUpCurrentProgram();
        Program loaded(currentProgramRecord());
        const Result r = loaded.fromJSON(json);
        if (!r.isOK())
            return r;
        // Only a fully read program is assigned back to the record and then pushed to parameters,
        // hooks and observers; the program count stays the same, so nothing is announced.
        currentProgramRecord() = loaded;
        applyCurrentProgram();
        return r;
    }

    Result r = Result::ok();
    {
        const auto lock = lockState();
        catchUpCurrentProgram();
        // Built aside from a copy, so a bank that fails half-way never shows.
        ProgramBank loaded(bank);
        r = loaded.fromJSON(json);
        if (!r.isOK())
            return r;
        // Checked on the loaded copy, so the invariant that the bank has a current program still
        // holds after the swap.
        if (loaded.getNumPrograms() == 0)
            return Result::fail("The bank holds no programs.");
        // Example: a bank of three programs whose text names index 5 as current ends up with
        // program 0 current.
        if (loaded.getProgram(loaded.getCurrentProgramIndex()) == nullptr)
            loaded.setCurrentProgramIndex(0);
        bank = loaded;
        // The atomic index follows the swapped-in bank before applyCurrentProgram reads the record
        // through it.
        currentProgram.store(bank.getCurrentProgramIndex(), std::memory_order_relaxed);
        applyCurrentProgram();
    }
    // Announced after the lock is released, so a load that changes the number of programs tells
    // the host once.
    announceProgramCount();
    return r;
}

void AudioApplicationCore::beginParameterEdit(int index)
{
    const AudioApplicationParameter* p = getParameter(index);
    // An out-of-range index, or a parameter the host is not to hear of, is silently ignored, as in
    // endParameterEdit.
    if (hostHandler != nullptr && p != nullptr && p->isHostNotified())
        hostHandler->beginEdit(index);
}

void AudioApplicationCore::endParameterEdit(int index)
{
    const AudioApplicationParameter* p = getParameter(index);
    if (hostHandler != nullptr && p != nullptr && p->isHostNotified())
        hostHandler->endEdit(index);
}

bool AudioApplicationCore::isStateText(const HeapBlock<char>& head) const
{
    // Only spaces and tabs are skipped, so a leading newline, carriage return or byte-order mark
    // gives false, as does an empty head. Example: "  {" is true and "\n{" is false.
    for (int64_t i = 0; i < head.getSize(); ++i)
    {
        const char c = head[i];
        if (c == ' ' || c == '\t')
            continue;
        return c == '{' || c == '[';
    }
    return false;
}

// The base versions accept every value and ignore every change; product cores override the ones
// they need.
Result AudioApplicationCore::validateParameterValue(int, float) { return Result::ok(); }
Result AudioApplicationCore::validateMetadataValue(const String&, const Variant&) { return Result::ok(); }
void AudioApplicationCore::onParameterChanged(int, float) {}
void AudioApplicationCore::onMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::onProgramChanged(Program&) {}
void AudioApplicationCore::onSuspend() {}
void AudioApplicationCore::onResume() {}
void AudioApplicationCore::onProcessBlock() {}

void AudioApplicationCore::onRoutingChanged(RoutingType routing)
{
    // Inside host automation, post() defers this event instead of sending it.
    post(routingChangedEvent, routing);
}

template <typename T>
void AudioApplicationCore::post(EventType type, const T& payload)
{
    // During host automation only a routing payload is kept, in deferredRouting. Parameter events
    // are recorded by setParameterValueFromHost itself, and any other event raised there is
    // dropped.
    if (hostAutomationDepth > 0)
    {
        if constexpr (std::is_same<T, RoutingType>::value)
            deferEvent(type, -1, payload);
        return;
    }
    // Without observers no Event is constructed, so an unobserved core allocates nothing here.
    if (getNumObservers() > 0)
        notifyObservers(Event(type, eventSourceName, payload));
}

void AudioApplicationCore::deferEvent(EventType type, int index, RoutingType routing)
{
    // A new routing overwrites any earlier deferred one, so only the last is delivered. For other
    // types the index must name a parameter; an out-of-range index returns without raising
    // eventsDeferred.
    if (type == routingChangedEvent)
        deferredRouting.store(static_cast<int32_t>(routing), std::memory_order_relaxed);
    else if (index >= 0 && index < parameters.size())
        deferredParameterEvents[static_cast<size_t>(index)].store(true, std::memory_order_relaxed);
    else
        return;
    // The release store publishes the flags above to the acquire exchange in deliverPendingEvents.
    eventsDeferred.store(true, std::memory_order_release);
}

void AudioApplicationCore::deliverPendingEvents()
{
    const auto lock = lockState();
    // The summary flag is cleared first, so automation that arrives during delivery raises it
    // again and is delivered on the next call instead of being lost.
    if (!eventsDeferred.exchange(false, std::memory_order_acquire))
        return;
    // The exchange resets the slot to -1, so one routing change is posted only once.
    const int32_t routing = deferredRouting.exchange(-1, std::memory_order_relaxed);
    if (routing >= 0)
        post(routingChangedEvent, static_cast<RoutingType>(routing));
    // A flag carries no value, so the event takes the parameter's value at delivery. Example:
    // three automation writes to parameter 2 before one call give a single event with the last
    // value.
    for (int i = 0; i < parameters.size(); ++i)
        if (deferredParameterEvents[static_cast<size_t>(i)].exchange(false, std::memory_order_relaxed))
            post(parameterChangedEvent, ParameterChange{ i, parameters[i]->getNormalisedValue() });
}

// ---- Parameters ----

void AudioApplicationCore::installParameter(int index, ScopedPointer<AudioApplicationParameter>& parameter)
{
    // The caller's pointer is emptied even when the call is refused, and `owned` then deletes the
    // parameter on return.
    ScopedPointer<AudioApplicationParameter> owned(parameter.release());
    if (owned.get() == nullptr || index < 0 || index >= parameters.size())
        return;
    const String& name = owned->getName();
    const float defaultValue = owned->getDefaultValue();
    Program& defaults = bank.getDefaultProgram();
    // Each program keeps the range it already had at this index; only the name and the default
    // value change.
    defaults.replaceParameter(index, name, defaultValue, defaults.getRange(index));
    Program& current = currentProgramRecord();
    current.replaceParameter(index, name, defaultValue, current.getRange(index));
    bank.setParameterName(index, name);
    // set takes ownership and deletes any parameter already at this index.
    parameters.set(index, owned.release());
}

void AudioApplicationCore::installMetadata(const String& key, const Variant& defaultValue)
{
    const auto lock = lockState();
    bank.getDefaultProgram().putMetadata(key, defaultValue);
    for (int i = 0; i < bank.getNumPrograms(); ++i)
        bank.getProgram(i)->putMetadata(key, defaultValue);
}

const AudioApplicationParameter* AudioApplicationCore::getParameter(int index) const
{
    return parameterAt(index);
}

AudioApplicationParameter* AudioApplicationCore::parameterAt(int index) const
{
    // Shared bounds check: a negative or too large index gives null.
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

Result AudioApplicationCore::applyToParameter(int index, float value)
{
    AudioApplicationParameter* parameter = parameterAt(index);
    if (parameter == nullptr)
        return Result::fail("Parameter index out of range.");
    // Validation comes before the store, so a refused value leaves both the parameter and the hook
    // untouched.
    Result r = validateParameterValue(index, value);
    if (!r.isOK())
        return r;
    parameter->setValue(value);
    // While hooks are filtered, only parameters flagged internal still reach onParameterChanged;
    // otherwise every accepted value does.
    if (!isParameterHooksFiltered() || parameter->isInternal())
        onParameterChanged(index, value);
    return Result::ok();
}

Result AudioApplicationCore::setParameterValueFromHost(int index, float value)
{
    // The scope makes any post() reached from the hooks on this thread defer instead of
    // allocating; it ends when the method returns.
    const HostAutomationScope automation;
    Result r = applyToParameter(index, value);
    if (r.isOK())
    {
        // The release store pairs with the acquire exchange in catchUpCurrentProgram, so the state
        // side sees the stored value once it sees the flag.
        currentProgramBehind.store(true, std::memory_order_release);
        // The routing argument is unused for a parameter event.
        deferEvent(parameterChangedEvent, index, RoutingType::MonoToMono);
    }
    return r;
}

Result AudioApplicationCore::applyParameterValue(int index, float value)
{
    const auto lock = lockState();
    // Automation that came before this value lands in the record first, so
    // this value is the one that stays.
    catchUpCurrentProgram();
    // A refused value changes neither the parameter nor the record.
    Result r = applyToParameter(index, value);
    if (r.isOK())
        currentProgramRecord().setValue(index, value);
    return r;
}

Result AudioApplicationCore::setParameterValue(int index, float value)
{
    // The state lock is recursive, so applyParameterValue takes it again inside, and the event is
    // posted while it is still held.
    const auto lock = lockState();
    Result r = applyParameterValue(index, value);
    if (r.isOK())
        post(parameterChangedEvent, ParameterChange{index, value});
    return r;
}

void AudioApplicationCore::catchUpCurrentProgram() const
{
    // The flag is cleared before the copy, so a value that automation stores during the loop
    // raises it again and is caught next time.
    if (!currentProgramBehind.exchange(false, std::memory_order_acquire))
        return;
    Program& program = currentProgramRecord();
    // Only indices that both the record and the parameter array have are copied.
    const int n = program.getNumParameters() < parameters.size() ? program.getNumParameters() : parameters.size();
    for (int i = 0; i < n; ++i)
    {
        const float live = parameters[i]->getNormalisedValue();
        // NaN never equals itself, so without the second test a NaN value would be written again
        // on every catch-up.
        const float stored = program.getValue(i);
        // Only real changes, so the record's modified flag means what it did.
        if (live != stored && !(std::isnan(live) && std::isnan(stored)))
            program.setValue(i, live);
    }
}

Result AudioApplicationCore::setParameterValueAndAutomate(int index, float value)
{
    // setParameterValue releases the state lock on return, so the host is called without it.
    Result r = setParameterValue(index, value);
    // A refused value never reaches the host's automation.
    if (r.isOK() && hostHandler != nullptr && parameterAt(index)->isHostNotified())
        hostHandler->automate(index, value);
    return r;
}

Result AudioApplicationCore::applyMetadataValue(const String& key, const Variant& value)
{
    const auto lock = lockState();
    // A refused value changes neither the record nor the hook.
    Result r = validateMetadataValue(key, value);
    if (!r.isOK())
        return r;
    // Metadata is written straight into the record; host automation only touches parameters, so no
    // catch-up is needed here.
    currentProgramRecord().setMetadataValue(key, value);
    onMetadataChanged(key, value);
    return Result::ok();
}

Result AudioApplicationCore::setMetadataValue(const String& key, const Variant& value)
{
    const auto lock = lockState();
    Result r = applyMetadataValue(key, value);
    if (r.isOK())
        post(metadataChangedEvent, MetadataChange{key, value});
    return r;
}

Result AudioApplicationCore::setMetadataValueAndNotifyHost(const String& key, const Variant& value)
{
    // stateChanged is called after setMetadataValue has released the state lock.
    Result r = setMetadataValue(key, value);
    if (r.isOK() && hostHandler != nullptr)
        hostHandler->stateChanged();
    return r;
}

// ---- Programs ----

int AudioApplicationCore::getNumPrograms() const
{
    const auto lock = lockState();
    return bank.getNumPrograms();
}

String AudioApplicationCore::getProgramName(int index) const
{
    const auto lock = lockState();
    catchUpCurrentProgram();
    const Program* program = bank.getProgram(index);
    return program != nullptr ? program->getName() : String();
}

Program AudioApplicationCore::copyCurrentProgram() const
{
    const auto lock = lockState();
    catchUpCurrentProgram();
    // The copy is made while the lock is held, so it stays valid after a later state load, unlike
    // the reference getCurrentProgram returns.
    return currentProgramRecord();
}

const Program& AudioApplicationCore::getCurrentProgram() const
{
    const auto lock = lockState();
    catchUpCurrentProgram();
    return currentProgramRecord();
}

const ProgramBank& AudioApplicationCore::getProgramBank() const
{
    const auto lock = lockState();
    catchUpCurrentProgram();
    return bank;
}

void AudioApplicationCore::makeCurrent(int index)
{
    // What automation did to the program being left stays with it.
    catchUpCurrentProgram();
    // Callers hold the state lock; the atomic index changes before the bank's own, and both name
    // the same program once this returns.
    currentProgram.store(index, std::memory_order_relaxed);
    bank.setCurrentProgramIndex(index);
}

void AudioApplicationCore::selectProgram(int index, bool force)
{
    const auto lock = lockState();
    // An index outside the bank is ignored, and the current index is applied again only with
    // `force`.
    if (bank.getProgram(index) == nullptr)
        return;
    if (index == getCurrentProgramIndex() && !force)
        return;
    makeCurrent(index);
    applyCurrentProgram();
}

void AudioApplicationCore::applyCurrentProgram()
{
    const auto lock = lockState();
    // The record wins over what automation stored before now: every value is
    // written anew. Automation from here on is caught up later, as usual.
    currentProgramBehind.store(false, std::memory_order_relaxed);
    Program& program = currentProgramRecord();
    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        const float value = program.getValue(i);
        AudioApplicationParameter* parameter = parameterAt(i);
        // The parameter takes the stored value as it is; validation only decides whether the hook
        // hears of it, and the event is posted either way.
        if (parameter != nullptr)
            parameter->setValue(value);
        if (validateParameterValue(i, value).isOK())
            onParameterChanged(i, value);
        post(parameterChangedEvent, ParameterChange{i, value});
    }
    // Metadata follows all parameters and comes before the program hook and event, so observers
    // see the values before the program event.
    program.getMetadata().forEachEntry([this](const ParametricComponent::MetadataMap::Entry& e) {
        if (validateMetadataValue(e.key, e.value.value).isOK())
            onMetadataChanged(e.key, e.value.value);
        post(metadataChangedEvent, MetadataChange{e.key, e.value.value});
    });
    onProgramChanged(program);
    post(programChangedEvent, program);
}

void AudioApplicationCore::addProgram(const Program& program, bool select)
{
    {
        const auto lock = lockState();
        catchUpCurrentProgram();
        // The copy is selected by the index it got, which is not the last one
        // when it replaced a program of the same name.
        const int index = bank.addOrReplaceProgram(program);
        // Example: with bank A, B, C and B current, adding a program named B replaces index 1,
        // which is current, so it is applied even without `select`; adding a new D without
        // `select` leaves the current program alone.
        if (select && index != getCurrentProgramIndex())
        {
            makeCurrent(index);
            applyCurrentProgram();
        }
        else if (index == getCurrentProgramIndex())
            applyCurrentProgram();
    }
    // Replacing a program keeps the count, so only an appended program reaches the host.
    announceProgramCount();
}

bool AudioApplicationCore::removeProgram(int index)
{
    {
        const auto lock = lockState();
        const int current = getCurrentProgramIndex();
        // The current program can never be removed, so the bank always keeps at least one program.
        if (index == current || bank.getProgram(index) == nullptr)
            return false;
        // Example: with program 2 current, removing 0 makes index 1 current before the removal
        // shifts the old program 2 down to 1, so the same program stays current.
        if (index < current)
            makeCurrent(current - 1);
        bank.getPrograms().removeAt(index);
    }
    announceProgramCount();
    return true;
}

void AudioApplicationCore::announceProgramCount()
{
    const int count = getNumPrograms();
    // The exchange returns the count last announced and stores the new one, so the host hears of
    // each change once; the initial 1 matches the single program of a new core.
    if (announcedPrograms.exchange(count, std::memory_order_relaxed) != count && hostHandler != nullptr)
        hostHandler->numProgramsChanged(count);
}

void AudioApplicationCore::setBankName(const String& name)
{
    const auto lock = lockState();
    bank.setName(name);
}

void AudioApplicationCore::storeProgram()
{
    const auto lock = lockState();
    // Automated values are caught up first, so they become stored values too.
    catchUpCurrentProgram();
    currentProgramRecord().store();
}

void AudioApplicationCore::revertProgram()
{
    const auto lock = lockState();
    catchUpCurrentProgram();
    currentProgramRecord().revert(true);
    // The reverted values go back through the parameters, hooks and observers.
    applyCurrentProgram();
}

void AudioApplicationCore::pasteIntoProgram(const Program& source)
{
    const auto lock = lockState();
    catchUpCurrentProgram();
    Program& program = currentProgramRecord();
    // Example: pasting a source of 10 parameters into a program of 8 copies the first 8.
    const int count = source.getNumParameters() < program.getNumParameters() ? source.getNumParameters()
                                                                              : program.getNumParameters();
    for (int i = 0; i < count; ++i)
        program.setValue(i, source.getValue(i));
    // Each metadata entry of the source is written into the record, which is then applied as a
    // whole.
    source.getMetadata().forEachEntry([&program](const ParametricComponent::MetadataMap::Entry& e) {
        program.setMetadataValue(e.key, e.value.value);
    });
    applyCurrentProgram();
}

void AudioApplicationCore::setProgramName(const String& name)
{
    const auto lock = lockState();
    // Only the name changes, so nothing is caught up or applied.
    currentProgramRecord().setName(name);
}

// ---- Bank files ----

Result AudioApplicationCore::loadBank(const File& file)
{
    FileInputStream in(file);
    if (!in.getStatus().isOK())
        return Result::fail("Error opening the file.");

    // The first 64 bytes, or fewer for a short file, decide whether the file is read at all.
    HeapBlock<char> head(stateTextHeadSize);
    const int64_t headSize = in.read(head.getData(), stateTextHeadSize);
    // The head shrinks to what was read, so isStateText sees no bytes past the end of the file.
    head.reallocate(headSize);
    if (!isStateText(head))
        return Result::fail("Error parsing the file.");

    HeapBlock<char> bytes;
    // The whole file is read into one block of the size the file has now.
    const int64_t size = file.getSize();
    if (!bytes.reallocate(size))
        return Result::fail("Error parsing the file.");
    in.setPosition(0);
    int64_t total = 0;
    // read may return fewer bytes than asked, so the loop goes on until the size is reached or a
    // read returns nothing; the block then shrinks to what arrived.
    while (total < size)
    {
        const int64_t n = in.read(bytes.getData() + total, size - total);
        if (n <= 0)
            break;
        total += n;
    }
    bytes.reallocate(total);
    // setState builds the bank aside, so a text that fails to parse or holds no programs leaves
    // the current bank as it was.
    return setState(bytes, false);
}

Result AudioApplicationCore::saveBank(const File& file)
{
    HeapBlock<char> bytes;
    getState(bytes, false);
    // An empty text means getState could not allocate, so no file is touched.
    if (bytes.getSize() == 0)
        return Result::fail("Error writing the file.");

    // Written beside the target and renamed over it only when complete, so a
    // full disk or a quota never leaves a half-written bank in its place.
    const String targetPath = resolveSaveTarget(file);
    const File target(targetPath);
    // The temporary file goes in the target's own folder, so the rename stays within one file
    // system and replaces the target in one step.
    const File folder = target.getParentDirectory();
    const String temporaryPath = createTemporaryFile(folder, targetPath.toRawUTF8());
    if (temporaryPath.isEmpty())
        return Result::fail("Error opening the file.");

    bool written;
    {
        // The stream lives in this block, so it is closed before the rename.
        FileOutputStream out(File(temporaryPath), bankWriteBufferSize);
        written = out.getStatus().isOK() && out.write(bytes.getData(), bytes.getSize());
        // The status is checked again after flush, because buffered bytes are only written there.
        out.flush();
        written = written && out.getStatus().isOK();
    }
    // On a failed write or rename, the temporary file is removed and the target is left as it was.
    if (!written || ::rename(temporaryPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
    {
        ::unlink(temporaryPath.toRawUTF8());
        return Result::fail("Error writing the file.");
    }
    syncFolder(folder);
    return Result(true, String(""));
}

// ---- Routing ----

void AudioApplicationCore::addSupportedRoutingMode(RoutingType type, const String& name, bool makeCurrent)
{
    // A type that is already registered is ignored before the channel counts are checked.
    for (int i = 0; i < routingModes.size(); ++i)
        if (routingModes[i].type == type)
            return;
    if (!routingAllowed(type, getNumInputs(), getNumOutputs()))
        return;
    routingModes.add(SupportedRoutingMode{type, name});
    // The first mode registered becomes the routing even without `makeCurrent`, so a core with
    // modes always has one selected.
    if (makeCurrent || routingModes.size() == 1)
        setRouting(type);
}

const AudioApplicationCore::SupportedRoutingMode* AudioApplicationCore::routingModeForNormalised(float value) const
{
    const int n = routingModes.size();
    if (n == 0)
        return nullptr;
    // Example: with three modes, 0.5 gives position 1.5 and mode 1, 1.0 gives position 3 and the
    // last mode, and -0.2 gives mode 0.
    const float position = static_cast<float>(n) * value;
    int i = 0;
    if (position >= static_cast<float>(n)) // also +inf
        i = n - 1;
    else if (position > 0.0f) // NaN and negative values stay at 0
        i = static_cast<int>(position);
    return &routingModes[i];
}

void AudioApplicationCore::setRoutingFromNormalised(float value)
{
    if (const SupportedRoutingMode* mode = routingModeForNormalised(value))
    {
        // The routing event goes out with the state lock, like every event.
        const auto lock = lockState();
        // The state lock is taken before the gate, and the gate makes a running block finish
        // before the routing changes.
        const auto gate = holdProcessingGate();
        setRouting(mode->type);
    }
}

} // namespace tarvex
