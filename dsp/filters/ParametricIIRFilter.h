#pragma once

#include "dsp/filters/IIRFilter.h"

namespace tarvex {

// An IIR filter whose analog prototype is computed from P normalised
// parameters (all 0.5 after construction) by updateCoefficients().
template <typename T, int N, int P, template <typename> class State = TDFII, ZTransformMethod Method = ZTransformMethod::bilinear>
class ParametricIIRFilter : public IIRFilter<T, N, State, Method>
{
public:
    static_assert(P >= 1, "a parametric filter has parameters");
    static constexpr int numParameters = P;

    explicit ParametricIIRFilter(float sampleRate_) : IIRFilter<T, N, State, Method>(sampleRate_)
    {
        for (int i = 0; i < P; ++i)
            parameters[i] = 0.5f;
    }

    ~ParametricIIRFilter() override = default;

    // The thread that changes parameters (or the audio thread, for the
    // smoother's glide). With `recompute`, the prototype and the digital
    // filter follow at once; otherwise only the value is stored. Indices
    // outside 0 … P−1 are ignored.
    virtual void setParameter(int index, bool recompute, float value)
    {
        if (index < 0 || index >= P)
            return;
        if (recompute)
        {
            onParameterChange(index, value);
            parameters[index] = value;
            updateCoefficients();
        }
        else
            parameters[index] = value;
    }

    // Recomputes the analog prototype from the parameters and redesigns.
    virtual void updateCoefficients() {}

    float getParameter(int index) const { return index >= 0 && index < P ? parameters[index] : 0.0f; }

protected:
    virtual void onParameterChange(int index, float value)
    {
        (void) index;
        (void) value;
    }

    float parameters[P];
};

} // namespace tarvex
