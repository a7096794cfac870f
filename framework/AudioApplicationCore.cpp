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
#include <cstdlib>
#include <cstring>

namespace tarvex {

namespace {

constexpr int64_t stateTextHeadSize = 64;
constexpr int64_t bankWriteBufferSize = 16384;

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
    if (path == nullptr || lstat(path, &info) != 0 || !S_ISLNK(info.st_mode))
        return file.getFullPathName();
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
    static std::atomic<unsigned> counter{0};
    struct stat target;
    const bool replacing = stat(targetPath, &target) == 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const String name = String(".tarvex-bank-") + String(static_cast<int32_t>(getpid()), "%d") + "-"
                          + String(static_cast<uint32_t>(counter.fetch_add(1)), "%u") + ".tmp";
        const String path = folder.getChildFile(name).getFullPathName();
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
    const int n = descriptor.getNumParameters() > 0 ? descriptor.getNumParameters() : 0;
    parameters.setCount(n);
    for (int i = 0; i < n; ++i)
    {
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

void AudioApplicationCore::suspend() { onSuspend(); }
void AudioApplicationCore::resume() { onResume(); }

void AudioApplicationCore::getState(HeapBlock<char>& out, bool currentProgramOnly)
{
    Variant json(Variant::TypeObject);
    if (currentProgramOnly)
        getCurrentProgram().toJSON(json);
    else
        bank.toJSON(json);
    const String text = JSON::toText(json);
    const int64_t size = text.byteSize(false);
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
    const Result parsed = JSON::parse(in.getData(), in.getSize(), json);
    if (!parsed.isOK())
        return parsed;

    if (currentProgramOnly)
    {
        // Read into a copy: a program that fails half-way must not show.
        Program loaded(getCurrentProgram());
        const Result r = loaded.fromJSON(json);
        if (!r.isOK())
            return r;
        currentProgramRecord() = loaded;
        applyCurrentProgram();
        return r;
    }

    ProgramBank loaded(bank);
    const Result r = loaded.fromJSON(json);
    if (!r.isOK())
        return r;
    if (loaded.getNumPrograms() == 0)
        return Result::fail("The bank holds no programs.");
    if (loaded.getProgram(loaded.getCurrentProgramIndex()) == nullptr)
        loaded.setCurrentProgramIndex(0);
    bank = loaded;
    currentProgram = bank.getCurrentProgramIndex();
    applyCurrentProgram();
    return r;
}

void AudioApplicationCore::beginParameterEdit(int index)
{
    const AudioApplicationParameter* p = getParameter(index);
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
    for (int64_t i = 0; i < head.getSize(); ++i)
    {
        const char c = head[i];
        if (c == ' ' || c == '\t')
            continue;
        return c == '{' || c == '[';
    }
    return false;
}

Result AudioApplicationCore::validateParameterValue(int, float) { return Result::ok(); }
Result AudioApplicationCore::validateMetadataValue(const String&, const Variant&) { return Result::ok(); }
void AudioApplicationCore::onParameterChanged(int, float) {}
void AudioApplicationCore::onMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::onProgramChanged(Program&) {}
void AudioApplicationCore::onSuspend() {}
void AudioApplicationCore::onResume() {}

void AudioApplicationCore::onRoutingChanged(RoutingType routing)
{
    post(routingChangedEvent, routing);
}

template <typename T>
void AudioApplicationCore::post(EventType type, const T& payload)
{
    if (getNumObservers() > 0)
        notifyObservers(Event(type, eventSourceName, payload));
}

// ---- Parameters ----

void AudioApplicationCore::installParameter(int index, ScopedPointer<AudioApplicationParameter>& parameter)
{
    ScopedPointer<AudioApplicationParameter> owned(parameter.release());
    if (owned.get() == nullptr || index < 0 || index >= parameters.size())
        return;
    const String& name = owned->getName();
    const float defaultValue = owned->getDefaultValue();
    Program& defaults = bank.getDefaultProgram();
    defaults.replaceParameter(index, name, defaultValue, defaults.getRange(index));
    Program& current = currentProgramRecord();
    current.replaceParameter(index, name, defaultValue, current.getRange(index));
    bank.setParameterName(index, name);
    parameters.set(index, owned.release());
}

void AudioApplicationCore::installMetadata(const String& key, const Variant& defaultValue)
{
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
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

Result AudioApplicationCore::applyParameterValue(int index, float value)
{
    AudioApplicationParameter* parameter = parameterAt(index);
    if (parameter == nullptr)
        return Result::fail("Parameter index out of range.");
    Result r = validateParameterValue(index, value);
    if (!r.isOK())
        return r;
    currentProgramRecord().setValue(index, value);
    parameter->setValue(value);
    if (!parameterHooksFiltered || parameter->isInternal())
        onParameterChanged(index, value);
    return Result::ok();
}

Result AudioApplicationCore::setParameterValue(int index, float value)
{
    Result r = applyParameterValue(index, value);
    if (r.isOK())
        post(parameterChangedEvent, ParameterChange{index, value});
    return r;
}

Result AudioApplicationCore::setParameterValueAndAutomate(int index, float value)
{
    Result r = setParameterValue(index, value);
    // A refused value never reaches the host's automation.
    if (r.isOK() && hostHandler != nullptr && parameterAt(index)->isHostNotified())
        hostHandler->automate(index, value);
    return r;
}

Result AudioApplicationCore::applyMetadataValue(const String& key, const Variant& value)
{
    Result r = validateMetadataValue(key, value);
    if (!r.isOK())
        return r;
    currentProgramRecord().setMetadataValue(key, value);
    onMetadataChanged(key, value);
    return Result::ok();
}

Result AudioApplicationCore::setMetadataValue(const String& key, const Variant& value)
{
    Result r = applyMetadataValue(key, value);
    if (r.isOK())
        post(metadataChangedEvent, MetadataChange{key, value});
    return r;
}

Result AudioApplicationCore::setMetadataValueAndNotifyHost(const String& key, const Variant& value)
{
    Result r = setMetadataValue(key, value);
    if (r.isOK() && hostHandler != nullptr)
        hostHandler->stateChanged();
    return r;
}

// ---- Programs ----

void AudioApplicationCore::makeCurrent(int index)
{
    currentProgram = index;
    bank.setCurrentProgramIndex(index);
}

void AudioApplicationCore::selectProgram(int index, bool force)
{
    if (bank.getProgram(index) == nullptr)
        return;
    if (index == currentProgram && !force)
        return;
    makeCurrent(index);
    applyCurrentProgram();
}

void AudioApplicationCore::applyCurrentProgram()
{
    Program& program = currentProgramRecord();
    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        const float value = program.getValue(i);
        AudioApplicationParameter* parameter = parameterAt(i);
        if (parameter != nullptr)
            parameter->setValue(value);
        if (validateParameterValue(i, value).isOK())
            onParameterChanged(i, value);
        post(parameterChangedEvent, ParameterChange{i, value});
    }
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
    // The copy is selected by the index it got, which is not the last one
    // when it replaced a program of the same name.
    const int index = bank.addOrReplaceProgram(program);
    if (select && index != currentProgram)
    {
        makeCurrent(index);
        applyCurrentProgram();
    }
    else if (index == currentProgram)
        applyCurrentProgram();
}

bool AudioApplicationCore::removeProgram(int index)
{
    if (index == currentProgram || bank.getProgram(index) == nullptr)
        return false;
    if (index < currentProgram)
        makeCurrent(currentProgram - 1);
    bank.getPrograms().removeAt(index);
    return true;
}

void AudioApplicationCore::setBankName(const String& name) { bank.setName(name); }

void AudioApplicationCore::storeProgram() { currentProgramRecord().store(); }

void AudioApplicationCore::revertProgram()
{
    currentProgramRecord().revert(true);
    applyCurrentProgram();
}

void AudioApplicationCore::pasteIntoProgram(const Program& source)
{
    Program& program = currentProgramRecord();
    const int count = source.getNumParameters() < program.getNumParameters() ? source.getNumParameters()
                                                                              : program.getNumParameters();
    for (int i = 0; i < count; ++i)
        program.setValue(i, source.getValue(i));
    source.getMetadata().forEachEntry([&program](const ParametricComponent::MetadataMap::Entry& e) {
        program.setMetadataValue(e.key, e.value.value);
    });
    applyCurrentProgram();
}

void AudioApplicationCore::setProgramName(const String& name) { currentProgramRecord().setName(name); }

// ---- Bank files ----

Result AudioApplicationCore::loadBank(const File& file)
{
    FileInputStream in(file);
    if (!in.getStatus().isOK())
        return Result::fail("Error opening the file.");

    HeapBlock<char> head(stateTextHeadSize);
    const int64_t headSize = in.read(head.getData(), stateTextHeadSize);
    head.reallocate(headSize);
    if (!isStateText(head))
        return Result::fail("Error parsing the file.");

    HeapBlock<char> bytes;
    const int64_t size = file.getSize();
    if (!bytes.reallocate(size))
        return Result::fail("Error parsing the file.");
    in.setPosition(0);
    int64_t total = 0;
    while (total < size)
    {
        const int64_t n = in.read(bytes.getData() + total, size - total);
        if (n <= 0)
            break;
        total += n;
    }
    bytes.reallocate(total);
    return setState(bytes, false);
}

Result AudioApplicationCore::saveBank(const File& file)
{
    HeapBlock<char> bytes;
    getState(bytes, false);
    if (bytes.getSize() == 0)
        return Result::fail("Error writing the file.");

    // Written beside the target and renamed over it only when complete, so a
    // full disk or a quota never leaves a half-written bank in its place.
    const String targetPath = resolveSaveTarget(file);
    const File target(targetPath);
    const File folder = target.getParentDirectory();
    const String temporaryPath = createTemporaryFile(folder, targetPath.toRawUTF8());
    if (temporaryPath.isEmpty())
        return Result::fail("Error opening the file.");

    bool written;
    {
        FileOutputStream out(File(temporaryPath), bankWriteBufferSize);
        written = out.getStatus().isOK() && out.write(bytes.getData(), bytes.getSize());
        out.flush();
        written = written && out.getStatus().isOK();
    }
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
    for (int i = 0; i < routingModes.size(); ++i)
        if (routingModes[i].type == type)
            return;
    if (!routingAllowed(type, getNumInputs(), getNumOutputs()))
        return;
    routingModes.add(SupportedRoutingMode{type, name});
    if (makeCurrent || routingModes.size() == 1)
        setRouting(type);
}

const AudioApplicationCore::SupportedRoutingMode* AudioApplicationCore::routingModeForNormalised(float value) const
{
    const int n = routingModes.size();
    if (n == 0)
        return nullptr;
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
        setRouting(mode->type);
}

} // namespace tarvex
