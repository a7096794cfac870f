#pragma once

#include "dsp/filters/BilinearTransform.h"
#include "dsp/filters/TDFII.h"

namespace tarvex {

// A fixed-order digital filter made from an analog prototype H(s) = N(s)/D(s)
// and run by the State kernel. Coefficient arrays are in ascending powers,
// denominators first, the digital ones normalised to a0 = 1.
template <typename T, int N, template <typename> class State = TDFII, ZTransformMethod Method = ZTransformMethod::bilinear>
class IIRFilter : private Uncopyable
{
public:
    static_assert(N >= 1, "a filter has order 1 or more");
    static_assert(Method == ZTransformMethod::bilinear, "only the bilinear transform is implemented");
    static constexpr int order = N;

    explicit IIRFilter(float sampleRate_) : sampleRate(sampleRate_), state(N) {}
    virtual ~IIRFilter() = default;

    // Audio thread; no allocation.
    T processSample(T x) { return state.template process<N>(x, digitalNumerator, digitalDenominator); }

    // Audio thread; `in` and `out` may be the same array.
    void processBlock(const T* in, T* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = processSample(in[i]);
    }

    // Non-audio thread (the host changes rates while suspended). Redesigns from
    // the stored analog prototype; an unchanged rate changes nothing.
    void setSampleRate(float newSampleRate)
    {
        if (newSampleRate == sampleRate)
            return;
        sampleRate = newSampleRate;
        redesign();
    }

    // Clears the state, never the coefficients.
    void reset() { state.reset(); }

    // Design-time: takes a new analog prototype (order + 1 coefficients each) and redesigns.
    void setAnalogCoefficients(const T* denominator, const T* numerator)
    {
        for (int k = 0; k <= N; ++k)
        {
            analogDenominator[k] = denominator[k];
            analogNumerator[k] = numerator[k];
        }
        redesign();
    }

    float getSampleRate() const { return sampleRate; }
    // Audio thread: the N kernel state values, for a caller that runs the kernel itself.
    T* getStateData() { return state.state.getData(); }
    const T* getAnalogDenominator() const { return analogDenominator; }
    const T* getAnalogNumerator() const { return analogNumerator; }
    const T* getDigitalDenominator() const { return digitalDenominator; }
    const T* getDigitalNumerator() const { return digitalNumerator; }

protected:
    void redesign()
    {
        bilinearTransform(analogDenominator, analogNumerator, digitalDenominator, digitalNumerator, N, sampleRate);
    }

    T analogDenominator[N + 1] = {};
    T analogNumerator[N + 1] = {};
    T digitalDenominator[N + 1] = {};
    T digitalNumerator[N + 1] = {};
    float sampleRate;
    State<T> state;
};

} // namespace tarvex
