/*
 * Runs an audio processor through two tables of member-function pointers, one for float and one
 * for double samples, and every public process call jumps through them. The tables are refilled
 * whenever the effective state changes: Silent entries zero the outputs, Bypassed entries copy
 * inputs to outputs, and Processing entries reach the virtual render hooks, with the channel-array
 * entry chosen by the routing. The effective state is the forced state unless that is Processing,
 * in which case the ordinary state applies. The state, forced-state and routing setters reinstall
 * entries before calling their matching hooks, and onRoutingChanged fires only while the effective
 * state is Processing.
 */
#include "framework/AudioProcessor.h"

#include <cstring>

namespace tarvex {

namespace {

// A zero or negative frame count writes nothing; all-zero bytes read as 0.0 for both float and
// double.
template <typename T>
void clearSamples(T* out, int frames)
{
    if (frames > 0)
        std::memset(out, 0, static_cast<size_t>(frames) * sizeof(T));
}

// memmove: hosts may process in place.
template <typename T>
void copySamples(const T* in, T* out, int frames)
{
    // When the host passes the same buffer as input and output, the copy is skipped; a zero or
    // negative count copies nothing.
    if (frames > 0 && in != out)
        std::memmove(out, in, static_cast<size_t>(frames) * sizeof(T));
}

} // namespace

// Both tables are filled from the members' initial state, forced state and routing.
AudioProcessor::AudioProcessor(float sampleRate_, int numInputs_, int numOutputs_)
    : sampleRate(sampleRate_), numInputs(numInputs_), numOutputs(numOutputs_)
{
    // No onRoutingChanged here: derived hooks cannot be reached during construction.
    installProcessingEntries();
}

void AudioProcessor::setSampleRate(float rate)
{
    // An unchanged rate returns early, so onSampleRateChanged runs only on a real change; the test
    // is exact float equality.
    if (rate == sampleRate)
        return;
    sampleRate = rate;
    onSampleRateChanged(rate);
}

void AudioProcessor::setBlockSize(int frames)
{
    // Same rule as setSampleRate: onBlockSizeChanged fires only when the frame count differs.
    if (frames == blockSize)
        return;
    blockSize = frames;
    onBlockSizeChanged(frames);
}

// reset and reservedOperation only forward to their hooks, whose base versions below do nothing.
void AudioProcessor::reset() { onReset(); }
void AudioProcessor::reservedOperation() { onReservedOperation(); }

void AudioProcessor::onSampleRateChanged(float) {}
void AudioProcessor::onBlockSizeChanged(int) {}
void AudioProcessor::onReset() {}
void AudioProcessor::onReservedOperation() {}

// The function that runs depends on the installed table: for example, Bypassed with 2 inputs and 2
// outputs copies both channels, while Processing with StereoToStereo routing calls
// processStereoToStereo and so the stereo render hook.
void AudioProcessor::process(float** inputs, float** outputs, int numIns, int numOuts, int frames)
{
    (this->*floatEntries.channelArray)(inputs, outputs, numIns, numOuts, frames);
}

void AudioProcessor::processMonoToMono(const float* in, float* out, int frames)
{
    (this->*floatEntries.monoToMono)(in, out, frames);
}

void AudioProcessor::processMonoToStereo(const float* in, float* outL, float* outR, int frames)
{
    (this->*floatEntries.monoToStereo)(in, outL, outR, frames);
}

void AudioProcessor::processMonoToStereoSecond(const float* in, float* outL, float* outR, int frames)
{
    (this->*floatEntries.monoToStereoSecond)(in, outL, outR, frames);
}

void AudioProcessor::processStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    (this->*floatEntries.stereoToStereo)(inL, inR, outL, outR, frames);
}

void AudioProcessor::processStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    (this->*floatEntries.stereoToStereoSecond)(inL, inR, outL, outR, frames);
}

// The double overloads mirror the float ones through doubleEntries, which is filled at the same
// moments as floatEntries.
void AudioProcessor::process(double** inputs, double** outputs, int numIns, int numOuts, int frames)
{
    (this->*doubleEntries.channelArray)(inputs, outputs, numIns, numOuts, frames);
}

void AudioProcessor::processMonoToMono(const double* in, double* out, int frames)
{
    (this->*doubleEntries.monoToMono)(in, out, frames);
}

void AudioProcessor::processMonoToStereo(const double* in, double* outL, double* outR, int frames)
{
    (this->*doubleEntries.monoToStereo)(in, outL, outR, frames);
}

void AudioProcessor::processMonoToStereoSecond(const double* in, double* outL, double* outR, int frames)
{
    (this->*doubleEntries.monoToStereoSecond)(in, outL, outR, frames);
}

void AudioProcessor::processStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames)
{
    (this->*doubleEntries.stereoToStereo)(inL, inR, outL, outR, frames);
}

void AudioProcessor::processStereoToStereoSecond(const double* inL, const double* inR, double* outL, double* outR, int frames)
{
    (this->*doubleEntries.stereoToStereoSecond)(inL, inR, outL, outR, frames);
}

void AudioProcessor::onForcedStateChanged(ProcessingState) {}
void AudioProcessor::onStateChanged(ProcessingState) {}
void AudioProcessor::onRoutingChanged(RoutingType) {}

// The base mono and stereo-to-stereo renderers write nothing, so their outputs keep whatever the
// host left there; a derived class overrides the ones its routing reaches.
void AudioProcessor::renderMonoToMono(const float*, float*, int) {}

// A class that overrides only renderMonoToMono still gets stereo output: the virtual call fills
// the left channel, which is then duplicated into the right.
void AudioProcessor::renderMonoToStereoSecond(const float* in, float* outL, float* outR, int frames)
{
    renderMonoToMono(in, outL, frames);
    copySamples(outL, outR, frames);
}

void AudioProcessor::renderMonoToStereo(const float* in, float* outL, float* outR, int frames)
{
    renderMonoToMono(in, outL, frames);
    copySamples(outL, outR, frames);
}

void AudioProcessor::renderStereoToStereo(const float*, const float*, float*, float*, int) {}
void AudioProcessor::renderStereoToStereoSecond(const float*, const float*, float*, float*, int) {}

void AudioProcessor::renderMonoToMono(const double*, double*, int) {}

// Same left-then-copy scheme as the float version.
void AudioProcessor::renderMonoToStereo(const double* in, double* outL, double* outR, int frames)
{
    renderMonoToMono(in, outL, frames);
    copySamples(outL, outR, frames);
}

void AudioProcessor::renderMonoToStereoSecond(const double* in, double* outL, double* outR, int frames)
{
    renderMonoToMono(in, outL, frames);
    copySamples(outL, outR, frames);
}

void AudioProcessor::renderStereoToStereo(const double*, const double*, double*, double*, int) {}
void AudioProcessor::renderStereoToStereoSecond(const double*, const double*, double*, double*, int) {}

// When the state is unchanged, no entries are reinstalled and no hook runs.
void AudioProcessor::setState(ProcessingState newState)
{
    if (newState == state)
        return;
    state = newState;
    // Entries are reinstalled before any hook runs, so the hooks see the new table; if the
    // effective state is Processing, onRoutingChanged runs here, before onStateChanged.
    updateProcessingEntries();
    // While a forced state other than Processing is set, the effective state and table stay the
    // same, but this hook still fires.
    onStateChanged(newState);
}

void AudioProcessor::setForcedState(ProcessingState newState)
{
    if (newState == forcedState)
        return;
    forcedState = newState;
    // Same order as setState: the table first, a possible onRoutingChanged, then
    // onForcedStateChanged.
    updateProcessingEntries();
    onForcedStateChanged(newState);
}

ProcessingState AudioProcessor::getEffectiveState() const
{
    // Example: forced Bypassed with state Processing gives Bypassed; forced Processing with state
    // Silent gives Silent.
    return forcedState != ProcessingState::Processing ? forcedState : state;
}

void AudioProcessor::updateProcessingEntries()
{
    if (installProcessingEntries())
        onRoutingChanged(routing);
}

void AudioProcessor::setRouting(RoutingType newRouting)
{
    // The routing is stored even when not processing, so a later switch to Processing installs it;
    // there is no equality check, so every call made while processing fires onRoutingChanged.
    routing = newRouting;
    if (getEffectiveState() != ProcessingState::Processing)
        return;
    // Only the channel-array entry depends on the routing, so the render entries stay as they were
    // installed.
    installChannelArrayEntry(floatEntries);
    installChannelArrayEntry(doubleEntries);
    onRoutingChanged(routing);
}

bool AudioProcessor::installProcessingEntries()
{
    // Returns true only for Processing, which tells updateProcessingEntries to call
    // onRoutingChanged.
    switch (getEffectiveState())
    {
        case ProcessingState::Silent:
            installSilentEntries(floatEntries);
            installSilentEntries(doubleEntries);
            return false;
        case ProcessingState::Bypassed:
            installBypassedEntries(floatEntries);
            installBypassedEntries(doubleEntries);
            return false;
        case ProcessingState::Processing:
            installRenderingEntries(floatEntries);
            installRenderingEntries(doubleEntries);
            // installRenderingEntries leaves channelArray unset, so the routed entry has to follow
            // it.
            installChannelArrayEntry(floatEntries);
            installChannelArrayEntry(doubleEntries);
            return true;
    }
    // A state outside the enum leaves both tables as they were.
    return false;
}

template <typename T>
void AudioProcessor::installSilentEntries(ProcessingEntries<T>& entries)
{
    entries.channelArray = &AudioProcessor::silentChannels<T>;
    entries.monoToMono = &AudioProcessor::silentMono<T>;
    entries.monoToStereo = &AudioProcessor::silentMonoToStereo<T>;
    // Both mono-to-stereo variants share one silent function, as do both stereo variants.
    entries.monoToStereoSecond = &AudioProcessor::silentMonoToStereo<T>;
    entries.stereoToStereo = &AudioProcessor::silentStereo<T>;
    entries.stereoToStereoSecond = &AudioProcessor::silentStereo<T>;
}

template <typename T>
void AudioProcessor::installBypassedEntries(ProcessingEntries<T>& entries)
{
    entries.channelArray = &AudioProcessor::bypassChannels<T>;
    entries.monoToMono = &AudioProcessor::bypassMono<T>;
    entries.monoToStereo = &AudioProcessor::bypassMonoToStereo<T>;
    entries.monoToStereoSecond = &AudioProcessor::bypassMonoToStereo<T>;
    entries.stereoToStereo = &AudioProcessor::bypassStereo<T>;
    entries.stereoToStereoSecond = &AudioProcessor::bypassStereo<T>;
}

// Pointers to virtual members dispatch virtually, so derived renderers are reached.
template <typename T>
void AudioProcessor::installRenderingEntries(ProcessingEntries<T>& entries)
{
    // Each assignment picks the float or double overload of the render hook from the type of the
    // member pointer it is stored in.
    entries.monoToMono = &AudioProcessor::renderMonoToMono;
    entries.monoToStereo = &AudioProcessor::renderMonoToStereo;
    entries.monoToStereoSecond = &AudioProcessor::renderMonoToStereoSecond;
    entries.stereoToStereo = &AudioProcessor::renderStereoToStereo;
    entries.stereoToStereoSecond = &AudioProcessor::renderStereoToStereoSecond;
}

// An unknown routing gets the clearing entry: the host hears silence, not stale data.
template <typename T>
void AudioProcessor::installChannelArrayEntry(ProcessingEntries<T>& entries)
{
    switch (routing)
    {
        case RoutingType::MonoToMono: entries.channelArray = &AudioProcessor::routeMonoToMono<T>; return;
        case RoutingType::MonoToStereo: entries.channelArray = &AudioProcessor::routeMonoToStereo<T>; return;
        case RoutingType::MonoToStereoSecond: entries.channelArray = &AudioProcessor::routeMonoToStereoSecond<T>; return;
        case RoutingType::StereoToStereo: entries.channelArray = &AudioProcessor::routeStereoToStereo<T>; return;
        case RoutingType::StereoToStereoSecond: entries.channelArray = &AudioProcessor::routeStereoToStereoSecond<T>; return;
    }
    entries.channelArray = &AudioProcessor::silentChannels<T>;
}

template <typename T>
void AudioProcessor::silentChannels(T**, T** outputs, int, int numOuts, int frames)
{
    // Every output the caller declares is cleared and the inputs are ignored; a numOuts of 0
    // clears nothing.
    for (int i = 0; i < numOuts; ++i)
        clearSamples(outputs[i], frames);
}

template <typename T>
void AudioProcessor::silentMono(const T*, T* out, int frames)
{
    clearSamples(out, frames);
}

template <typename T>
void AudioProcessor::silentMonoToStereo(const T*, T* outL, T* outR, int frames)
{
    clearSamples(outL, frames);
    clearSamples(outR, frames);
}

template <typename T>
void AudioProcessor::silentStereo(const T*, const T*, T* outL, T* outR, int frames)
{
    clearSamples(outL, frames);
    clearSamples(outR, frames);
}

template <typename T>
void AudioProcessor::bypassChannels(T** inputs, T** outputs, int numIns, int numOuts, int frames)
{
    // Only the smaller channel count is copied: with 1 input and 2 outputs, output 0 gets the
    // input and output 1 is left as it was.
    const int channels = numIns < numOuts ? numIns : numOuts;
    for (int i = 0; i < channels; ++i)
        copySamples(inputs[i], outputs[i], frames);
}

template <typename T>
void AudioProcessor::bypassMono(const T* in, T* out, int frames)
{
    copySamples(in, out, frames);
}

template <typename T>
void AudioProcessor::bypassMonoToStereo(const T* in, T* outL, T* outR, int frames)
{
    // The single input goes into both outputs, and both mono-to-stereo variants use this function.
    copySamples(in, outL, frames);
    copySamples(in, outR, frames);
}

template <typename T>
void AudioProcessor::bypassStereo(const T* inL, const T* inR, T* outL, T* outR, int frames)
{
    copySamples(inL, outL, frames);
    copySamples(inR, outR, frames);
}

// The routed channel-array entries never read past the caller's arrays: when
// they hold fewer channels than the routing needs, the outputs are cleared.
template <typename T>
void AudioProcessor::routeMonoToMono(T** inputs, T** outputs, int numIns, int numOuts, int frames)
{
    // Example: a host that passes no input channels gets all its outputs cleared instead of a read
    // of inputs[0].
    if (numIns < 1 || numOuts < 1)
        return silentChannels(inputs, outputs, numIns, numOuts, frames);
    // This goes back through the table and reaches the monoToMono render entry, since routed
    // entries are installed only for Processing.
    processMonoToMono(inputs[0], outputs[0], frames);
}

template <typename T>
void AudioProcessor::routeMonoToStereo(T** inputs, T** outputs, int numIns, int numOuts, int frames)
{
    if (numIns < 1 || numOuts < 2)
        return silentChannels(inputs, outputs, numIns, numOuts, frames);
    // With 2 or more inputs, only input 0 feeds the stereo pair and the other inputs are ignored.
    processMonoToStereo(inputs[0], outputs[0], outputs[1], frames);
}

template <typename T>
void AudioProcessor::routeMonoToStereoSecond(T** inputs, T** outputs, int numIns, int numOuts, int frames)
{
    if (numIns < 1 || numOuts < 2)
        return silentChannels(inputs, outputs, numIns, numOuts, frames);
    processMonoToStereoSecond(inputs[0], outputs[0], outputs[1], frames);
}

template <typename T>
void AudioProcessor::routeStereoToStereo(T** inputs, T** outputs, int numIns, int numOuts, int frames)
{
    // One host input with 2 outputs falls back to silence rather than duplicating the channel.
    if (numIns < 2 || numOuts < 2)
        return silentChannels(inputs, outputs, numIns, numOuts, frames);
    processStereoToStereo(inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

template <typename T>
void AudioProcessor::routeStereoToStereoSecond(T** inputs, T** outputs, int numIns, int numOuts, int frames)
{
    if (numIns < 2 || numOuts < 2)
        return silentChannels(inputs, outputs, numIns, numOuts, frames);
    processStereoToStereoSecond(inputs[0], inputs[1], outputs[0], outputs[1], frames);
}

} // namespace tarvex
