#pragma once

#include "dsp/filters/ParametricIIRFilter.h"
#include "product/TarvexTonestackCoefficients.h"

namespace tarvex {

// The passive tone stack in front of the last stage, as its sixth-order
// transfer function. Each control change recomputes all fourteen analog
// coefficients from the closed form and redesigns the digital filter; the
// preamp runs it factorised (FilterFactorizerWrapper).
class TarvexTonestack : public ParametricIIRFilter<double, 6, 6>
{
public:
    enum Parameter
    {
        bass = 0,   // 1 MΩ, logarithmic
        loMids = 1, // 25 kΩ, linear
        hiMids = 2, // 250 kΩ, linear
        treble = 3, // 500 kΩ, logarithmic
        volume = 4, // 500 kΩ, logarithmic, loaded by 470 kΩ
        shape = 5   // switch: 250 pF + 330 pF
    };

    // Construction thread; Rsrc is the output impedance of stage 4.
    TarvexTonestack(float sampleRate, double sourceResistance);

    // The parameter thread; no allocation.
    void updateCoefficients() override;

    // Component values for a set of normalised control values (indexed by Parameter).
    static TarvexTonestackComponents componentsFor(const float* controls, double sourceResistance);

    // The Shape capacitance for a normalised switch value: 0 below 0.5, else 1,
    // with the 0.005 … 0.995 range of the potentiometers.
    static double shapeCapacitance(float p);

    const double Rsrc;
};

} // namespace tarvex
