/*
 * Runs the preamp chain for the host: two preamp channels sit inside an oversampler, which also
 * drives them together as a lane pair, with input and output gains applied around it. Parameter
 * changes arrive on host threads, where onParameterChanged only stores the value in an atomic slot
 * and sets a bit in the pending mask. applyPendingChanges runs at the start of each block on the
 * audio thread, swaps the mask out and forwards the values to the oversampler, the routing and the
 * preamps. runBlock converts host float or double buffers into the core's double buffers in chunks
 * no larger than the buffer capacity, calls the chosen routing entry, converts back and silences
 * non-finite output.
 */
#include "product/TarvexApplicationCore.h"

#include "core/Array.h"
#include "core/ScopedPointer.h"
#include "dsp/resampling/OversamplingPrototypes.h"
#include "framework/AudioApplicationParameter.h"
#include "product/PlugInProperties.h"
#include "product/TarvexApplication.h"
#include "product/Tarvex.h"

#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace tarvex {

namespace {

// Parameter values pass from host threads to the audio thread through these atomics, so the build
// fails on any platform where they would need a lock.
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free,
              "the audio thread must never wait for a parameter");

// The preamps and the oversampler are built at this rate; the host's rate reaches them later
// through onSampleRateChanged.
constexpr float constructionRate = 44100.0f;
constexpr const char* levelFormat = "%.2f";

// Installed in this order; every program record gets its name from here.
constexpr int installOrder[] = { 0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11 };

// A control running linearly from 0 to maximum and shown with two decimals through levelFormat.
AudioApplicationParameter* createNumeric(const char* name, float maximum, const char* label)
{
    return new AudioApplicationParameter(name, ParameterRange(0.0f, maximum, CurveLinear, true, true), label,
                                         levelFormat, 0, 0.5f);
}

AudioApplicationParameter* createLabelled(const char* name, std::initializer_list<const char*> labels, float defaultValue)
{
    Array<String> texts;
    for (const char* label : labels)
        texts.add(label);
    return new AudioApplicationParameter(name, texts, 0, defaultValue);
}

// Gives a new heap parameter for a core index, or null for an unknown index.
AudioApplicationParameter* createParameter(int index)
{
    switch (index)
    {
        case TarvexApplicationCore::InputLevel: return createNumeric("Input level", 2.0f, "x");
        case TarvexApplicationCore::Gain: return createNumeric("Gain", 10.0f, "");
        case TarvexApplicationCore::Bass: return createNumeric("Bass", 10.0f, "");
        case TarvexApplicationCore::LoMids: return createNumeric("Lo Mids", 10.0f, "");
        case TarvexApplicationCore::HiMids: return createNumeric("Hi Mids", 10.0f, "");
        case TarvexApplicationCore::Treble: return createNumeric("Treble", 10.0f, "");
        case TarvexApplicationCore::Volume: return createNumeric("Volume", 10.0f, "");
        case TarvexApplicationCore::Shape: return AudioApplicationParameter::createSwitch("Shape", 0, 0.0f);
        case TarvexApplicationCore::OutputLevel: return createNumeric("Output level", 2.0f, "x");
        case TarvexApplicationCore::Oversampling: return createLabelled("Oversampling", { "2x", "4x", "8x" }, 0.5f);
        case TarvexApplicationCore::Mode: return createLabelled("Mode", { "Mono", "Stereo" }, 0.0f);
        case TarvexApplicationCore::Power: return AudioApplicationParameter::createSwitch("Power", 0, 1.0f);
        default: return nullptr;
    }
}

// Host samples are widened to double for the chain; the double specialisation copies them
// unchanged.
template <typename T>
void bringIn(const T* host, double* buffer, int frames);

template <>
void bringIn(const float* host, double* buffer, int frames)
{
    for (int i = 0; i < frames; ++i)
        buffer[i] = static_cast<double>(host[i]);
}

template <>
void bringIn(const double* host, double* buffer, int frames)
{
    std::memcpy(buffer, host, static_cast<size_t>(frames) * sizeof(double));
}

template <typename T>
void bringOut(const double* buffer, T* host, int frames)
{
    // For float hosts this narrows with a plain cast; doubles pass through unchanged.
    for (int i = 0; i < frames; ++i)
        host[i] = static_cast<T>(buffer[i]);
}

template <typename T>
void clear(T* host, int frames)
{
    // An all-zero byte pattern is 0.0 for both float and double, so memset writes silence.
    std::memset(host, 0, static_cast<size_t>(frames) * sizeof(T));
}

void scale(double* samples, double gain, int frames)
{
    for (int i = 0; i < frames; ++i)
        samples[i] *= gain;
}

// One sum per channel keeps the clean block cheap; only a block that went
// bad pays for the per-sample pass. Returns whether the channel was bad.
template <typename T>
bool silenceNonFinite(T* samples, int frames)
{
    // A NaN or infinity anywhere makes the sum non-finite, so a finite sum proves every sample
    // finite. Large finite samples can also overflow the sum to infinity; that block takes the
    // slow pass but zeroes nothing.
    T sum = 0;
    for (int i = 0; i < frames; ++i)
        sum += samples[i];
    if (std::isfinite(sum))
        return false;
    // Only non-finite samples are zeroed; finite samples in the same block keep their values.
    for (int i = 0; i < frames; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0;
    return true;
}

} // namespace

// Saves the MXCSR control word and sets flush-to-zero and denormals-are-zero for the scope, so
// denormal values in decaying filter states do not slow the SSE arithmetic; the destructor
// restores the saved word.
ScopedDenormalFlush::ScopedDenormalFlush() : savedControl(_mm_getcsr())
{
    _mm_setcsr(savedControl | flushToZero | denormalsAreZero);
}

ScopedDenormalFlush::~ScopedDenormalFlush()
{
    _mm_setcsr(savedControl);
}

TarvexApplicationCore::TarvexApplicationCore()
    : SpecializedAudioApplicationCore<double>(PlugInProperties::getInstance(), constructionRate),
      oversampler(OversamplingPrototypes::getPreampPrototypes(), constructionRate)
{
    addSupportedRoutingMode(RoutingType::MonoToStereo, "Mono", true);
    addSupportedRoutingMode(RoutingType::StereoToStereo, "Stereo", false);

    // Each preamp stays in a ScopedPointer until addProcessor has taken it, so a throw before that
    // deletes it. Raw pointers are kept in preamps and channels for direct access.
    Tarvex* channels[numPreamps] = {};
    for (int c = 0; c < numPreamps; ++c)
    {
        ScopedPointer<Tarvex> channel(new Tarvex("Tarvex", constructionRate));
        preamps[c] = channels[c] = channel.get();
        oversampler.addProcessor(channel.release());
    }
    // The lane pair renders both channels together and refers to the two preamps that the
    // oversampler now holds.
    lanePair = std::make_unique<TarvexLanePair>(*channels[0], *channels[1]);
    oversampler.setLanePairRenderer(lanePair.get());

    for (int index : installOrder)
    {
        ScopedPointer<AudioApplicationParameter> parameter(createParameter(index));
        installParameter(index, parameter);
    }
    // These slots start at the oversampler's factor and the current routing, so they never hold a
    // value that was neither requested nor in force.
    requestedFactor.store(oversampler.getFactor(), std::memory_order_relaxed);
    requestedRouting.store(static_cast<int32_t>(getRouting()), std::memory_order_relaxed);
    applyCurrentProgram();
    // No audio thread exists yet, so the first program reaches the chain now.
    applyPendingChanges();
}

TarvexApplicationCore::~TarvexApplicationCore() = default;

AudioApplicationCore* createApplicationCore()
{
    return new TarvexApplicationCore();
}

int32_t TarvexApplicationCore::preampIndexOf(int32_t index)
{
    // Maps a core index to a preamp parameter; -1 marks a core parameter that no preamp takes.
    static constexpr int32_t preampIndices[NumParameters] = {
        -1, Tarvex::gain, Tarvex::bass, Tarvex::loMids, Tarvex::hiMids, Tarvex::treble,
        Tarvex::volume, Tarvex::shape, -1, -1, -1, Tarvex::power
    };
    return index >= 0 && index < NumParameters ? preampIndices[index] : -1;
}

int TarvexApplicationCore::factorForValue(float value, int maxFactor)
{
    // levels counts the halvings from maxFactor down to 2: for 8, f runs 8, 4, 2, which gives 3.
    int levels = 0;
    for (int f = maxFactor; f >= 2; f /= 2)
        ++levels;
    // Keeps a stray value from a host or a file out of an undefined conversion.
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    // With 3 levels, 0.5 gives x = 1.5, step 1 and factor 2 << 1 = 4. Exactly 1.0 gives step 3,
    // pulled back to 2, factor 8. Zero or NaN gives factor 2, and so does a maxFactor below 2.
    const float x = static_cast<float>(levels) * value;
    int step = static_cast<int>(x);
    if (step >= levels)
        --step;
    return step <= 0 ? 2 : 2 << step;
}

void TarvexApplicationCore::onSampleRateChanged(float rate)
{
    oversampler.setSampleRate(rate);
}

void TarvexApplicationCore::onBlockSizeChanged(int frames)
{
    oversampler.setBlockSize(frames);
}

void TarvexApplicationCore::onReset()
{
    oversampler.reset();
}

void TarvexApplicationCore::onParameterChanged(int index, float value)
{
    // Host thread: no case touches the chain. Each case records the request in an atomic slot, and
    // all but the gains then mark the index's bit in pending.
    switch (index)
    {
        case InputLevel:
            // The gains are read from their atomics on every block, so they need no pending bit.
            inputGain.store(getParameter(index)->getValue(), std::memory_order_relaxed);
            return;
        case OutputLevel:
            outputGain.store(getParameter(index)->getValue(), std::memory_order_relaxed);
            return;
        case Oversampling:
            // The maximum is fixed at construction, so reading it here races with nothing.
            requestedFactor.store(factorForValue(value, oversampler.getMaxFactor()), std::memory_order_relaxed);
            break;
        case Mode:
        {
            const SupportedRoutingMode* mode = routingModeForNormalised(value);
            // A value that maps to no routing mode changes nothing and sets no bit.
            if (mode == nullptr)
                return;
            requestedRouting.store(static_cast<int32_t>(mode->type), std::memory_order_relaxed);
            // Posted even when the routing stays, as setRoutingFromNormalised does.
            AudioApplicationCore::onRoutingChanged(mode->type);
            break;
        }
        default:
            // Only indices that a preamp takes are queued; all others are dropped here.
            if (preampIndexOf(index) < 0)
                return;
            requestedValues[index].store(value, std::memory_order_relaxed);
            break;
    }
    // The release pairs with the acquire exchange in applyPendingChanges, so the slot stored above
    // is visible once the bit is. Because the bit is 1u << index, indices must stay below 32.
    pending.fetch_or(1u << index, std::memory_order_release);
}

void TarvexApplicationCore::onRoutingChanged(RoutingType routing)
{
    // While applyPendingChanges sets the routing itself, the notice is held back, because
    // onParameterChanged already posted it when the Mode change arrived.
    if (!applyingPendingChanges)
        AudioApplicationCore::onRoutingChanged(routing);
}

void TarvexApplicationCore::applyPendingChanges()
{
    // The exchange takes every bit set so far in one step; a bit set after it waits for the next
    // block instead of being lost.
    const uint32_t changed = pending.exchange(0, std::memory_order_acquire);
    if (changed == 0)
        return;
    if (changed & (1u << Oversampling))
        // An unchanged factor keeps the resamplers' and preamps' histories.
        oversampler.setFactor(requestedFactor.load(std::memory_order_relaxed));
    if (changed & (1u << Mode))
    {
        // The flag brackets setRouting, so any onRoutingChanged it triggers is not posted a second
        // time.
        applyingPendingChanges = true;
        setRouting(static_cast<RoutingType>(requestedRouting.load(std::memory_order_relaxed)));
        applyingPendingChanges = false;
    }
    // Every preamp gets the same value, so the two channels stay matched.
    for (int index = 0; index < NumParameters; ++index)
    {
        if (!(changed & (1u << index)) || preampIndexOf(index) < 0)
            continue;
        const float value = requestedValues[index].load(std::memory_order_relaxed);
        for (ProgrammableComponent* preamp : preamps)
            preamp->setParameterValue(preampIndexOf(index), value);
    }
}

void TarvexApplicationCore::renderMonoToMono(const double* in, double* out, int frames)
{
    // The gains wrap the oversampled chain at the host rate: the input gain before it, the output
    // gain after.
    scale(const_cast<double*>(in), getInputGain(), frames);
    oversampler.processMonoToMono(in, out, frames);
    scale(out, getOutputGain(), frames);
}

void TarvexApplicationCore::renderStereoToStereo(const double* inL, const double* inR, double* outL, double* outR,
                                                 int frames)
{
    const double in = getInputGain();
    const double out = getOutputGain();
    scale(const_cast<double*>(inL), in, frames);
    scale(const_cast<double*>(inR), in, frames);
    oversampler.processStereoToStereo(inL, inR, outL, outR, frames);
    scale(outL, out, frames);
    scale(outR, out, frames);
}

template <typename T, typename CallEntry>
void TarvexApplicationCore::runBlock(const T* const* inputs, int numIns, T* const* outputs, int numOuts, int frames,
                                     CallEntry callEntry)
{
    // The flush mode is set before any arithmetic and restored when the block returns.
    ScopedDenormalFlush flush;
    // Pending changes take effect between blocks, never inside one.
    applyPendingChanges();
    double* const* inBuffers = getInputBuffers();
    double* const* outBuffers = getOutputBuffers();
    const int capacity = getBufferCapacity();

    if (frames <= 0)
    {
        // An empty block still reaches the chain, as any block would; nothing is converted.
        if (frames == 0 && capacity > 0)
            callEntry(inBuffers, outBuffers, 0);
        return;
    }
    // Without a block size there is nowhere to convert to: silence, not stale data.
    if (capacity <= 0)
    {
        for (int c = 0; c < numOuts; ++c)
            clear(outputs[c], frames);
        return;
    }

    // A host that passes more frames than it announced still gets every frame.
    for (int done = 0; done < frames;)
    {
        // Each chunk is at most capacity frames: with capacity 512, 1200 frames run as 512, 512
        // and 176.
        const int n = frames - done < capacity ? frames - done : capacity;
        for (int c = 0; c < numIns; ++c)
            bringIn(inputs[c] + done, inBuffers[c], n);
        callEntry(inBuffers, outBuffers, n);
        for (int c = 0; c < numOuts; ++c)
            bringOut(outBuffers[c], outputs[c] + done, n);
        done += n;
    }

    // The check runs on the host's output after conversion, so a double too large for float that
    // became infinity when narrowed is caught too.
    bool bad = false;
    for (int c = 0; c < numOuts; ++c)
        bad = silenceNonFinite(outputs[c], frames) || bad;
    // Without the gate: the channel-array entry already holds it, and a
    // routed entry called directly must not wait on the audio thread.
    if (bad)
        AudioProcessor::reset();
}

template <typename T>
void TarvexApplicationCore::runMonoToMono(const T* in, T* out, int frames)
{
    const T* inputs[] = { in };
    T* outputs[] = { out };
    // Mono uses the entry table's monoToMono member directly; the other paths receive their entry
    // from the caller, which picks the first or second variant.
    runBlock(inputs, 1, outputs, 1, frames, [this](double* const* ins, double* const* outs, int n) {
        (this->*getDoubleEntries().monoToMono)(ins[0], outs[0], n);
    });
}

template <typename T>
void TarvexApplicationCore::runMonoToStereo(ProcessingEntries<double>::MonoToStereo entry, const T* in, T* outL,
                                            T* outR, int frames)
{
    const T* inputs[] = { in };
    T* outputs[] = { outL, outR };
    runBlock(inputs, 1, outputs, 2, frames, [this, entry](double* const* ins, double* const* outs, int n) {
        (this->*entry)(ins[0], outs[0], outs[1], n);
    });
}

template <typename T>
void TarvexApplicationCore::runStereo(ProcessingEntries<double>::Stereo entry, const T* inL, const T* inR, T* outL,
                                      T* outR, int frames)
{
    const T* inputs[] = { inL, inR };
    T* outputs[] = { outL, outR };
    runBlock(inputs, 2, outputs, 2, frames, [this, entry](double* const* ins, double* const* outs, int n) {
        (this->*entry)(ins[0], ins[1], outs[0], outs[1], n);
    });
}

void TarvexApplicationCore::onProcessBlock()
{
    // Taking the changes here as well costs little: a second exchange within the same block finds
    // the mask empty unless a new change has arrived.
    ScopedDenormalFlush flush;
    applyPendingChanges();
}

// The float and double entries share one template path, and only bringIn and bringOut differ by
// sample type.
void TarvexApplicationCore::processMonoToMono(const float* in, float* out, int frames)
{
    runMonoToMono(in, out, frames);
}

void TarvexApplicationCore::processMonoToStereo(const float* in, float* outL, float* outR, int frames)
{
    runMonoToStereo(getDoubleEntries().monoToStereo, in, outL, outR, frames);
}

void TarvexApplicationCore::processMonoToStereoSecond(const float* in, float* outL, float* outR, int frames)
{
    runMonoToStereo(getDoubleEntries().monoToStereoSecond, in, outL, outR, frames);
}

void TarvexApplicationCore::processStereoToStereo(const float* inL, const float* inR, float* outL, float* outR,
                                                  int frames)
{
    runStereo(getDoubleEntries().stereoToStereo, inL, inR, outL, outR, frames);
}

void TarvexApplicationCore::processStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR,
                                                        int frames)
{
    runStereo(getDoubleEntries().stereoToStereoSecond, inL, inR, outL, outR, frames);
}

void TarvexApplicationCore::processMonoToMono(const double* in, double* out, int frames)
{
    runMonoToMono(in, out, frames);
}

void TarvexApplicationCore::processMonoToStereo(const double* in, double* outL, double* outR, int frames)
{
    runMonoToStereo(getDoubleEntries().monoToStereo, in, outL, outR, frames);
}

void TarvexApplicationCore::processMonoToStereoSecond(const double* in, double* outL, double* outR, int frames)
{
    runMonoToStereo(getDoubleEntries().monoToStereoSecond, in, outL, outR, frames);
}

void TarvexApplicationCore::processStereoToStereo(const double* inL, const double* inR, double* outL, double* outR,
                                                  int frames)
{
    runStereo(getDoubleEntries().stereoToStereo, inL, inR, outL, outR, frames);
}

void TarvexApplicationCore::processStereoToStereoSecond(const double* inL, const double* inR, double* outL,
                                                        double* outR, int frames)
{
    runStereo(getDoubleEntries().stereoToStereoSecond, inL, inR, outL, outR, frames);
}

} // namespace tarvex
