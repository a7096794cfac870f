#pragma once

#include "dsp/filters/IIRFilter.h"

namespace tarvex {

// Between stages 2 and 3: source resistance R, 1 nF and 100 kΩ in series to
// the output node, which has 220 kΩ and 1 nF to ground.
//   H(s) = 2.2e-4·s / (1 + (1e-9·R + 5.4e-4)·s + (2.2e-13·R + 2.2e-8)·s²)
class TarvexInterstage23 : public IIRFilter<double, 2>
{
public:
    // Construction thread; Rsrc is the output impedance of stage 2.
    TarvexInterstage23(float sampleRate, double sourceResistance)
        : IIRFilter<double, 2>(sampleRate), Rsrc(sourceResistance)
    {
        const double R = Rsrc;
        analogNumerator[0] = 0.0;
        analogNumerator[1] = 2.2e-4;
        analogNumerator[2] = 0.0;
        analogDenominator[0] = 1.0;
        analogDenominator[1] = 1e-9 * R + 5.4e-4;
        analogDenominator[2] = 2.2e-13 * R + 2.2e-8;
        redesign();
    }

    const double Rsrc;
};

} // namespace tarvex
