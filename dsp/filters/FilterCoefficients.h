#pragma once

#include "core/HeapBlock.h"
#include "core/String.h"

namespace tarvex {

// The design record of a filter of order N: its analog prototype and the
// digital coefficients made from it, in ascending powers (s^k, z^−k),
// denominators first, digital ones normalised to a0 = 1.
template <typename T>
class TFilterCoefficients : private Uncopyable
{
public:
    explicit TFilterCoefficients(int filterOrder)
        : order(filterOrder),
          analogDenominator(filterOrder + 1),
          analogNumerator(filterOrder + 1),
          digitalDenominator(filterOrder + 1),
          digitalNumerator(filterOrder + 1)
    {
    }

    virtual void clear()
    {
        for (int k = 0; k <= order; ++k)
            analogDenominator[k] = analogNumerator[k] = digitalDenominator[k] = digitalNumerator[k] = T(0);
    }

    // Inspection aids; they build strings, so never call them on the audio thread.
    virtual String toDigitalString() const;
    virtual String toAnalogString() const { return toAnalogString(String("")); }

    virtual ~TFilterCoefficients() = default;

    virtual String toAnalogString(const String& gainText) const;

    int getOrder() const { return order; }

    const int order;
    HeapBlock<T> analogDenominator;
    HeapBlock<T> analogNumerator;
    HeapBlock<T> digitalDenominator;
    HeapBlock<T> digitalNumerator;
};

} // namespace tarvex
