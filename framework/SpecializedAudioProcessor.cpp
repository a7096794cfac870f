/*
 * Lets a double-precision processor take float blocks. Each float entry point checks that
 * conversion buffers exist with enough channels and splits the block into chunks no longer than
 * the buffer capacity. Each chunk's inputs are widened into the input buffers, a double entry from
 * getDoubleEntries is called through a member pointer, and the output buffers are narrowed into
 * the caller's float outputs. The two mono-to-stereo and the two stereo routings each share one
 * chunking routine, parameterised by the entry. Without usable buffers the float outputs are
 * zeroed instead.
 */
#include "framework/SpecializedAudioProcessor.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvex {

namespace {

// Exact: every float is a double.
void widen(const float* in, double* out, int frames)
{
    // Shared by both loops so the scalar loop finishes the tail: with 10 frames the SSE2 loop
    // converts 0..7 and the scalar loop 8 and 9; without SSE2 the scalar loop does everything.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= frames; i += 4)
    {
        const __m128 x = _mm_loadu_ps(in + i);
        _mm_storeu_pd(out + i, _mm_cvtps_pd(x));
        // _mm_cvtps_pd converts only the lower two floats, so the upper pair is moved down first
        // to produce elements 2 and 3.
        _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
    }
#endif
    for (; i < frames; ++i)
        out[i] = static_cast<double>(in[i]);
}

// Rounds to nearest, like a plain cast under the default rounding mode.
void narrow(const double* in, float* out, int frames)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= frames; i += 4)
    {
        const __m128 lo = _mm_cvtpd_ps(_mm_loadu_pd(in + i));
        const __m128 hi = _mm_cvtpd_ps(_mm_loadu_pd(in + i + 2));
        // Each conversion fills only the low two lanes; _mm_movelh_ps joins the two low pairs into
        // four floats in their original order.
        _mm_storeu_ps(out + i, _mm_movelh_ps(lo, hi));
    }
#endif
    for (; i < frames; ++i)
        out[i] = static_cast<float>(in[i]);
}

void clear(float* out, int frames)
{
    // A negative count would become a huge size_t, so only positive counts are cleared.
    if (frames > 0)
        std::memset(out, 0, static_cast<size_t>(frames) * sizeof(float));
}

} // namespace

SpecializedAudioProcessor<double>::SpecializedAudioProcessor(float sampleRate, int numInputs, int numOutputs)
    : BaseSpecializedAudioProcessor<double>(sampleRate, numInputs, numOutputs)
{
}

bool SpecializedAudioProcessor<double>::hasConversionBuffers(int numIns, int numOuts) const
{
    // The routing's channel counts must fit: mono-to-stereo needs at least 1 input and 2 output
    // buffers.
    return getInputBuffers() != nullptr && getOutputBuffers() != nullptr
        && getNumInputs() >= numIns && getNumOutputs() >= numOuts;
}

// Unlike the other routings, the mono entry is looked up on every chunk instead of once per block.
void SpecializedAudioProcessor<double>::convertMonoToMono(const float* in, float* out, int frames)
{
    double* const* inputs = getInputBuffers();
    double* const* outputs = getOutputBuffers();
    if (frames > 0)
        widen(in, inputs[0], frames);
    // Called even for empty blocks, as the double entry point would be.
    (this->*getDoubleEntries().monoToMono)(inputs[0], outputs[0], frames);
    if (frames > 0)
        narrow(outputs[0], out, frames);
}

void SpecializedAudioProcessor<double>::convertMonoToStereo(MonoToStereoEntry entry, const float* in, float* outL, float* outR, int frames)
{
    double* const* inputs = getInputBuffers();
    double* const* outputs = getOutputBuffers();
    if (frames > 0)
        widen(in, inputs[0], frames);
    (this->*entry)(inputs[0], outputs[0], outputs[1], frames);
    if (frames > 0)
    {
        narrow(outputs[0], outL, frames);
        narrow(outputs[1], outR, frames);
    }
}

void SpecializedAudioProcessor<double>::convertStereo(StereoEntry entry, const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    double* const* inputs = getInputBuffers();
    double* const* outputs = getOutputBuffers();
    if (frames > 0)
    {
        widen(inL, inputs[0], frames);
        widen(inR, inputs[1], frames);
    }
    (this->*entry)(inputs[0], inputs[1], outputs[0], outputs[1], frames);
    if (frames > 0)
    {
        narrow(outputs[0], outL, frames);
        narrow(outputs[1], outR, frames);
    }
}

void SpecializedAudioProcessor<double>::processMonoToMono(const float* in, float* out, int frames)
{
    const int capacity = getBufferCapacity();
    // With capacity 0 a chunk would be 0 frames long and the loop would never advance, so the
    // block is cleared. With 0 frames and capacity 0 the next test passes and the entry is still
    // called with 0 frames.
    if (!hasConversionBuffers(1, 1) || (capacity == 0 && frames > 0))
        return clear(out, frames);
    if (frames <= capacity)
        return convertMonoToMono(in, out, frames);
    for (int done = 0, chunk = 0; done < frames; done += chunk)
    {
        // Example: 1000 frames with capacity 256 gives chunks of 256, 256, 256 and 232, each
        // pointer advanced by `done`.
        chunk = frames - done < capacity ? frames - done : capacity;
        convertMonoToMono(in + done, out + done, chunk);
    }
}

void SpecializedAudioProcessor<double>::processMonoToStereoVia(MonoToStereoEntry entry, const float* in, float* outL, float* outR, int frames)
{
    // The entry is chosen by the caller once, so every chunk of a block uses the same one.
    const int capacity = getBufferCapacity();
    if (!hasConversionBuffers(1, 2) || (capacity == 0 && frames > 0))
    {
        clear(outL, frames);
        clear(outR, frames);
        return;
    }
    if (frames <= capacity)
        return convertMonoToStereo(entry, in, outL, outR, frames);
    for (int done = 0, chunk = 0; done < frames; done += chunk)
    {
        chunk = frames - done < capacity ? frames - done : capacity;
        convertMonoToStereo(entry, in + done, outL + done, outR + done, chunk);
    }
}

void SpecializedAudioProcessor<double>::processStereoVia(StereoEntry entry, const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    const int capacity = getBufferCapacity();
    if (!hasConversionBuffers(2, 2) || (capacity == 0 && frames > 0))
    {
        clear(outL, frames);
        clear(outR, frames);
        return;
    }
    if (frames <= capacity)
        return convertStereo(entry, inL, inR, outL, outR, frames);
    for (int done = 0, chunk = 0; done < frames; done += chunk)
    {
        chunk = frames - done < capacity ? frames - done : capacity;
        convertStereo(entry, inL + done, inR + done, outL + done, outR + done, chunk);
    }
}

void SpecializedAudioProcessor<double>::processMonoToStereo(const float* in, float* outL, float* outR, int frames)
{
    // Each float routing is mapped to the double entry of the same name.
    processMonoToStereoVia(getDoubleEntries().monoToStereo, in, outL, outR, frames);
}

void SpecializedAudioProcessor<double>::processMonoToStereoSecond(const float* in, float* outL, float* outR, int frames)
{
    processMonoToStereoVia(getDoubleEntries().monoToStereoSecond, in, outL, outR, frames);
}

void SpecializedAudioProcessor<double>::processStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    processStereoVia(getDoubleEntries().stereoToStereo, inL, inR, outL, outR, frames);
}

void SpecializedAudioProcessor<double>::processStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    processStereoVia(getDoubleEntries().stereoToStereoSecond, inL, inR, outL, outR, frames);
}

} // namespace tarvex
