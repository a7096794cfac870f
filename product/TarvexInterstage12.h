#pragma once

#include "dsp/filters/ParametricIIRFilter.h"

namespace tarvex {

// Between stages 1 and 2, holding the Gain control: source resistance R and
// 1 nF in series into node P, 220 kΩ from P to ground, and the 1 MΩ Gain
// potentiometer from P (upper leg Rb, bridged by 470 pF) to its wiper (the
// output) and on to ground (lower leg Ra, bridged by 120 pF).
class TarvexInterstage12 : public ParametricIIRFilter<double, 3, 1>
{
public:
    enum Parameter
    {
        gain = 0
    };

    // Construction thread; Rsrc is the output impedance of stage 1.
    TarvexInterstage12(float sampleRate, double sourceResistance);

    // The parameter thread, or the audio thread while the Gain glides; no allocation.
    void updateCoefficients() override;

    const double Rsrc;
};

} // namespace tarvex
