#pragma once

#include "dsp/filters/IIRFilter.h"

namespace tarvex {

// In front of the first stage: the source resistance R into a node with 1 MΩ
// to ground, then 68 kΩ to the output node with 150 pF to ground.
//   H(s) = 1e6 / ((1e6 + R) + 150p·(1e6·R + 68k·R + 68k·1e6)·s)
class TarvexInputNetwork : public IIRFilter<double, 1>
{
public:
    static constexpr double defaultSourceResistance = 5000.0;

    // Construction thread.
    explicit TarvexInputNetwork(float sampleRate, double sourceResistance = defaultSourceResistance)
        : IIRFilter<double, 1>(sampleRate), Rsrc(sourceResistance)
    {
        const double R = Rsrc;
        analogNumerator[0] = 1e6;
        analogNumerator[1] = 0.0;
        analogDenominator[0] = 1e6 + R;
        analogDenominator[1] = 1.5e-10 * R * 1e6 + 68000.0 * 1.5e-10 * R + 10.2;
        redesign();
    }

    const double Rsrc;
};

} // namespace tarvex
