#pragma once

#include "dsp/filters/IIRFilter.h"

namespace tarvex {

// Between stages 3 and 4: source resistance R into node P with 5 nF to
// ground; from P 22 nF and 220 kΩ in series to the output node, which has
// 470 kΩ and 150 pF to ground.
//   H(s) = 0.01034·s / (1 + (2.7e-8·R + 0.0152505)·s
//                        + (7.78035e-11·R + 3.4122e-7)·s² + 1.7061e-15·R·s³)
class TarvexInterstage34 : public IIRFilter<double, 3>
{
public:
    // Construction thread; Rsrc is the output impedance of stage 3.
    TarvexInterstage34(float sampleRate, double sourceResistance)
        : IIRFilter<double, 3>(sampleRate), Rsrc(sourceResistance)
    {
        const double R = Rsrc;
        analogNumerator[0] = 0.0;
        analogNumerator[1] = 0.01034;
        analogNumerator[2] = 0.0;
        analogNumerator[3] = 0.0;
        analogDenominator[0] = 1.0;
        analogDenominator[1] = 2.7e-8 * R + 0.0152505;
        analogDenominator[2] = 7.78035e-11 * R + 3.4122e-7;
        analogDenominator[3] = 1.7061e-15 * R;
        redesign();
    }

    const double Rsrc;
};

} // namespace tarvex
