#pragma once

#include "framework/AudioComponent.h"
#include "framework/ProcessingState.h"

#include <cstdint>

namespace tarvex {

// Base of everything that turns audio blocks into audio blocks.
//
// The processor never tests its state or routing per block: every process
// entry point goes through a table of pointers to member operations that is
// rebuilt whenever the state or the routing changes. Processing leads to the
// render operations, Bypassed to a copy, Silent to a clear.
//
// Threads: process* and render* run on the host's audio thread. Setters run on
// the host's other threads between blocks; none of them is synchronised with a
// block running at the same moment.
class AudioProcessor : public AudioComponent
{
public:
    AudioProcessor(float sampleRate, int numInputs, int numOutputs);
    ~AudioProcessor() override = default;

    // Host's other threads, between blocks. An unordered comparison (NaN)
    // counts as a change.
    virtual void setSampleRate(float rate);
    // Host's other threads, between blocks. Largest number of frames per process call.
    virtual void setBlockSize(int frames);
    // Host's other threads, between blocks: clears the processor's history.
    virtual void reset();
    // Host's other threads, between blocks; unused by the product.
    virtual void reservedOperation();

protected:
    virtual void onSampleRateChanged(float rate);
    virtual void onBlockSizeChanged(int frames);
    virtual void onReset();
    virtual void onReservedOperation();

public:
    // Audio thread. The channel-array entry points take the channel counts of
    // the caller's arrays; the routed ones take the first one or two pointers.
    virtual void process(float** inputs, float** outputs, int numInputs, int numOutputs, int frames);
    virtual void processMonoToMono(const float* in, float* out, int frames);
    virtual void processMonoToStereo(const float* in, float* outL, float* outR, int frames);
    virtual void processMonoToStereoSecond(const float* in, float* outL, float* outR, int frames);
    virtual void processStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames);
    virtual void processStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames);

    virtual void process(double** inputs, double** outputs, int numInputs, int numOutputs, int frames);
    virtual void processMonoToMono(const double* in, double* out, int frames);
    virtual void processMonoToStereo(const double* in, double* outL, double* outR, int frames);
    virtual void processMonoToStereoSecond(const double* in, double* outL, double* outR, int frames);
    virtual void processStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames);
    virtual void processStereoToStereoSecond(const double* inL, const double* inR, double* outL, double* outR, int frames);

protected:
    virtual void onForcedStateChanged(ProcessingState state);
    virtual void onStateChanged(ProcessingState state);
    // Called whenever the routed channel-array entries are (re)installed.
    virtual void onRoutingChanged(RoutingType routing);

    // What a concrete processor implements (audio thread). The mono-to-stereo
    // defaults render the mono signal once and duplicate it.
    virtual void renderMonoToMono(const float* in, float* out, int frames);
    virtual void renderMonoToStereoSecond(const float* in, float* outL, float* outR, int frames);
    virtual void renderMonoToStereo(const float* in, float* outL, float* outR, int frames);
    virtual void renderStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames);
    virtual void renderStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames);

    virtual void renderMonoToMono(const double* in, double* out, int frames);
    virtual void renderMonoToStereo(const double* in, double* outL, double* outR, int frames);
    virtual void renderMonoToStereoSecond(const double* in, double* outL, double* outR, int frames);
    virtual void renderStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames);
    virtual void renderStereoToStereoSecond(const double* inL, const double* inR, double* outL, double* outR, int frames);

public:
    // Host's other threads, between blocks. Values other than the three
    // states are stored but leave the processing entries as they are.
    void setState(ProcessingState newState);
    void setForcedState(ProcessingState newState);

    // Host's other threads, between blocks. Rebuilds the processing entries
    // for the effective state and routing; not safe against a block running
    // at the same moment.
    void updateProcessingEntries();

    // Any thread.
    float getSampleRate() const { return sampleRate; }
    int getBlockSize() const { return blockSize; }
    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    ProcessingState getState() const { return state; }
    ProcessingState getForcedState() const { return forcedState; }
    // The forced state when it is not Processing, otherwise the own state.
    ProcessingState getEffectiveState() const;
    RoutingType getRouting() const { return routing; }

protected:
    // Host's other threads, between blocks. Stores the routing; while
    // processing, installs the channel-array entries for it and calls
    // onRoutingChanged even when the routing is unchanged. In the other states
    // the routing waits for the return to Processing, so a bypass or a
    // silence is never broken.
    void setRouting(RoutingType newRouting);

    template <typename T>
    struct ProcessingEntries
    {
        using ChannelArray = void (AudioProcessor::*)(T**, T**, int, int, int);
        using Mono = void (AudioProcessor::*)(const T*, T*, int);
        using MonoToStereo = void (AudioProcessor::*)(const T*, T*, T*, int);
        using Stereo = void (AudioProcessor::*)(const T*, const T*, T*, T*, int);

        ChannelArray channelArray = nullptr;
        Mono monoToMono = nullptr;
        MonoToStereo monoToStereo = nullptr;
        MonoToStereo monoToStereoSecond = nullptr;
        Stereo stereoToStereo = nullptr;
        Stereo stereoToStereoSecond = nullptr;
    };

    // Lets a derived entry point call the current target of another entry
    // without going through a possibly overridden entry point.
    const ProcessingEntries<float>& getFloatEntries() const { return floatEntries; }
    const ProcessingEntries<double>& getDoubleEntries() const { return doubleEntries; }

private:
    // Returns whether the effective state is Processing.
    bool installProcessingEntries();
    template <typename T>
    void installSilentEntries(ProcessingEntries<T>& entries);
    template <typename T>
    void installBypassedEntries(ProcessingEntries<T>& entries);
    template <typename T>
    void installRenderingEntries(ProcessingEntries<T>& entries);
    template <typename T>
    void installChannelArrayEntry(ProcessingEntries<T>& entries);

    template <typename T>
    void silentChannels(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);
    template <typename T>
    void silentMono(const T* in, T* out, int frames);
    template <typename T>
    void silentMonoToStereo(const T* in, T* outL, T* outR, int frames);
    template <typename T>
    void silentStereo(const T* inL, const T* inR, T* outL, T* outR, int frames);

    template <typename T>
    void bypassChannels(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);
    template <typename T>
    void bypassMono(const T* in, T* out, int frames);
    template <typename T>
    void bypassMonoToStereo(const T* in, T* outL, T* outR, int frames);
    template <typename T>
    void bypassStereo(const T* inL, const T* inR, T* outL, T* outR, int frames);

    template <typename T>
    void routeMonoToMono(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);
    template <typename T>
    void routeMonoToStereo(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);
    template <typename T>
    void routeMonoToStereoSecond(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);
    template <typename T>
    void routeStereoToStereo(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);
    template <typename T>
    void routeStereoToStereoSecond(T** inputs, T** outputs, int numInputs, int numOutputs, int frames);

    float sampleRate;
    int32_t blockSize = 0;
    ProcessingEntries<float> floatEntries;
    ProcessingEntries<double> doubleEntries;
    ProcessingState forcedState = ProcessingState::Processing;
    ProcessingState state = ProcessingState::Processing;
    RoutingType routing = RoutingType::MonoToMono;
    int32_t numInputs;
    int32_t numOutputs;
};

} // namespace tarvex
