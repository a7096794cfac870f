#pragma once

#include "core/Uncopyable.h"
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"
#include "framework/SpecializedAudioApplicationCore.h"
#include "product/TarvexLanePair.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvex {

class ProgrammableComponent;

// Sets flush-to-zero and denormals-are-zero for its own lifetime and puts the
// previous MXCSR back on every way out, an exception included, so the host's
// floating-point state outside our blocks is never changed.
// Audio thread; one guard per block, on the thread that processes it.
class ScopedDenormalFlush : private Uncopyable
{
public:
    static constexpr uint32_t flushToZero = 0x8000;
    static constexpr uint32_t denormalsAreZero = 0x0040;

    ScopedDenormalFlush();
    ~ScopedDenormalFlush();

private:
    uint32_t savedControl;
};

// The product's application core: the twelve host parameters, the "Mono" and
// "Stereo" routings, and the whole preamp chain (input level, two preamps
// inside the oversampler, output level) in double precision.
//
// Every routed block path flushes denormals for the block, brings the host's
// samples into the 64-bit conversion buffers, runs the chain and brings the
// result back; a channel that came out non-finite is silenced sample by
// sample and the chain reset, so one bad block never poisons the next.
//
// Hosts may change parameters, programs and the whole bank on another thread
// while a block runs. Such a change never touches what the block uses: the
// levels are single atomic values, and everything else (factor, routing,
// the preamps' parameters) is recorded and applied by the audio thread at the
// start of its next block. So every structural change and every tone-stack
// submission happens on the audio thread, without locks. A host that sets a
// parameter and then processes hears the change from that block on, as before.
class TarvexApplicationCore : public SpecializedAudioApplicationCore<double>
{
public:
    using Oversampler = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;

    // Host parameter indices, also the indices of every program.
    enum ParameterIndex : int32_t
    {
        InputLevel = 0,
        Gain = 1,
        Bass = 2,
        LoMids = 3,
        HiMids = 4,
        Treble = 5,
        Volume = 6,
        Shape = 7,
        OutputLevel = 8,
        Oversampling = 9,
        Mode = 10,
        Power = 11,
        NumParameters = 12
    };

    // Host's other threads (the factory); allocates, builds and settles both
    // preamps. Runs at 4x, "Mono", power on, both levels at 1.0.
    TarvexApplicationCore();
    ~TarvexApplicationCore() override;

    // Any thread. The factor last selected, which the oversampler takes on
    // at the start of the next block.
    int getOversamplingFactor() const { return requestedFactor.load(std::memory_order_relaxed); }
    double getInputGain() const { return inputGain.load(std::memory_order_relaxed); }
    double getOutputGain() const { return outputGain.load(std::memory_order_relaxed); }
    // Audio thread, or any thread while no block runs: selected changes reach
    // the oversampler and the preamps only when a block starts.
    const Oversampler& getOversampler() const { return oversampler; }

    // Between blocks: the form of the "Stereo" lanes' kernel (TarvexLanePair::setVariant),
    // and of the resamplers' both-channel kernel to match (AVX with AVX, else SSE2); the
    // fastest this CPU runs unless set.
    void setLaneVariant(TarvexLanePair::Variant v)
    {
        lanePair->setVariant(v);
        oversampler.setPairKernel(v == TarvexLanePair::Variant::avx ? Oversampler::PairKernel::avx
                                                                    : Oversampler::PairKernel::sse2);
    }
    TarvexLanePair::Variant getLaneVariant() const { return lanePair->getVariant(); }

    // The factor selected by a normalised "Oversampling" value: 2, 4 or 8 for
    // equal thirds of the range. Values outside 0 to 1 count as the nearer end.
    static int factorForValue(float value, int maxFactor);

    // The preamp's own parameter index for a host index, or -1 for the core's
    // own parameters (the levels, "Oversampling", "Mode") and for indices out
    // of range. The panel's control tags are these indices too.
    static int32_t preampIndexOf(int32_t index);

    using AudioProcessor::processMonoToMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processMonoToStereoSecond;
    using AudioProcessor::processStereoToStereo;
    using AudioProcessor::processStereoToStereoSecond;

    // Audio thread; allocate nothing. Blocks longer than the announced block
    // size run in pieces of the conversion buffers' size; before any block
    // size is announced the outputs are cleared.
    void processMonoToMono(const float* in, float* out, int frames) override;
    void processMonoToStereo(const float* in, float* outL, float* outR, int frames) override;
    void processMonoToStereoSecond(const float* in, float* outL, float* outR, int frames) override;
    void processStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void processStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames) override;

    void processMonoToMono(const double* in, double* out, int frames) override;
    void processMonoToStereo(const double* in, double* outL, double* outR, int frames) override;
    void processMonoToStereoSecond(const double* in, double* outL, double* outR, int frames) override;
    void processStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames) override;
    void processStereoToStereoSecond(const double* inL, const double* inR, double* outL, double* outR, int frames) override;

protected:
    // Audio thread; allocates nothing. The pending changes are applied before
    // the routed entry is chosen, so a new "Mode" already routes this block.
    void onProcessBlock() override;

    using AudioProcessor::renderMonoToMono;
    using AudioProcessor::renderStereoToStereo;

    // Non-audio threads, holding the processing gate (no block runs).
    void onSampleRateChanged(float rate) override;
    // The same; may allocate.
    void onBlockSizeChanged(int frames) override;
    // Holding the gate, or on the audio thread after a non-finite block.
    void onReset() override;
    // Any thread, the audio thread included (host automation); wait-free:
    // records the change for the audio thread. A "Mode" change posts its
    // routing event here (left for the state side under automation).
    void onParameterChanged(int index, float value) override;
    // The routing event is posted by the thread of the change, never by the
    // audio thread that installs the routing.
    void onRoutingChanged(RoutingType routing) override;

    // Audio thread. `in` is always the core's own input conversion buffer,
    // which is why the input level is applied to it in place.
    void renderMonoToMono(const double* in, double* out, int frames) override;
    void renderStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames) override;

private:
    // Audio thread at the start of every block (and the constructor): applies
    // what onParameterChanged recorded, factor first, then routing, then the
    // preamps' parameters. Allocates nothing.
    void applyPendingChanges();

    template <typename T, typename CallEntry>
    void runBlock(const T* const* inputs, int numIns, T* const* outputs, int numOuts, int frames, CallEntry callEntry);

    template <typename T>
    void runMonoToStereo(ProcessingEntries<double>::MonoToStereo entry, const T* in, T* outL, T* outR, int frames);
    template <typename T>
    void runStereo(ProcessingEntries<double>::Stereo entry, const T* inL, const T* inR, T* outL, T* outR, int frames);
    template <typename T>
    void runMonoToMono(const T* in, T* out, int frames);

    static constexpr int numPreamps = 2;

    Oversampler oversampler;
    // Plain values, read by the audio thread once per render.
    std::atomic<float> inputGain{ 1.0f };
    std::atomic<float> outputGain{ 1.0f };
    // Written by the thread of the change, then flagged in `pending` (one bit
    // per parameter index, set with release); the audio thread takes the
    // bits with acquire and then reads the values.
    std::atomic<int32_t> requestedFactor{ 0 };
    std::atomic<int32_t> requestedRouting{ 0 };
    std::atomic<float> requestedValues[NumParameters] = {};
    std::atomic<uint32_t> pending{ 0 };
    // Audio thread only: set while it installs a routing, whose event the
    // thread of the change has already posted.
    bool applyingPendingChanges = false;
    // The preamps' parameter side, one per channel; the oversampler owns them.
    ProgrammableComponent* preamps[numPreamps] = {};
    // "Stereo" runs both preamps side by side in vector lanes.
    std::unique_ptr<TarvexLanePair> lanePair;
};

} // namespace tarvex
