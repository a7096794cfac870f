#pragma once

#include "dsp/filters/FilterCoefficients.h"

namespace tarvex {

// A low-order filter section: its design record plus the input and output
// histories (element 1 the previous sample, element 2 the one before).
template <typename T>
class TBaseFilter : public TFilterCoefficients<T>
{
public:
    // A negative stateOrder keeps as much history as the filter order needs.
    TBaseFilter(int filterOrder, int stateOrder_)
        : TFilterCoefficients<T>(filterOrder),
          inputHistory((stateOrder_ < 0 ? filterOrder : stateOrder_) + 1),
          outputHistory((stateOrder_ < 0 ? filterOrder : stateOrder_) + 1),
          stateOrder(stateOrder_ < 0 ? filterOrder : stateOrder_)
    {
    }

    void clear() override { TFilterCoefficients<T>::clear(); }
    String toDigitalString() const override { return TFilterCoefficients<T>::toDigitalString(); }
    String toAnalogString() const override { return toAnalogString(String(static_cast<double>(gain()), "%f")); }
    ~TBaseFilter() override = default;
    String toAnalogString(const String& gainText) const override { return TFilterCoefficients<T>::toAnalogString(gainText); }

    // Any thread that owns the section; no allocation.
    virtual void resetState()
    {
        for (int k = 0; k <= stateOrder; ++k)
            inputHistory[k] = outputHistory[k] = T(0);
    }

    // Takes over the histories of a section of the same state order.
    virtual void copyState(const TBaseFilter& other)
    {
        const int n = stateOrder < other.stateOrder ? stateOrder : other.stateOrder;
        for (int k = 0; k <= n; ++k)
        {
            inputHistory[k] = other.inputHistory[k];
            outputHistory[k] = other.outputHistory[k];
        }
    }

    // The section's share of the gain, from its analog coefficients (design time).
    virtual T gain() const = 0;

    // Magnitude response at omega radians per sample, where the section knows it.
    virtual T responseAt(bool inDecibels, T omega) const
    {
        (void) inDecibels;
        (void) omega;
        return T(0);
    }

    // Audio thread.
    virtual T processSample(T x) = 0;

    // Audio thread; `in` and `out` may be the same array.
    virtual void processBlock(const T* in, T* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = processSample(in[i]);
    }

    HeapBlock<T> inputHistory;
    HeapBlock<T> outputHistory;
    const int stateOrder;
};

} // namespace tarvex
