/*
 * Turns normalised control values into tone-stack component values through the potentiometer
 * tapers, passes them to the closed-form coefficient routine and then redesigns the digital filter
 * from those analog coefficients.
 */
#include "product/TarvexTonestack.h"

#include "dsp/filters/PotentiometerTaper.h"

#include <cmath>

namespace tarvex {

TarvexTonestack::TarvexTonestack(float sampleRate, double sourceResistance)
    : ParametricIIRFilter<double, 6, 6>(sampleRate), Rsrc(sourceResistance)
{
    // Called here so that the filter holds valid coefficients from construction on, before any
    // control changes.
    updateCoefficients();
}

double TarvexTonestack::shapeCapacitance(float p)
{
    // The switch gives 0 for p below 0.5 and 1 from there up; p = 1 gives floor(2) = 2, which is
    // brought back to 1.
    float k = std::floor(2.0f * p);
    if (k > 1.0f)
        k -= 1.0f;
    if (k > 0.995f)
        k = 0.995f;
    // Worked examples: p = 0.7 gives 0.995, so 0.995 × 330 pF + 250 pF ≈ 578 pF, while p = 0.2
    // gives 0.005 × 330 pF + 250 pF ≈ 251.7 pF.
    const double on = k > 0.005f ? k : 0.005;
    return on * 3.3e-10 + 2.5e-10;
}

TarvexTonestackComponents TarvexTonestack::componentsFor(const float* controls, double sourceResistance)
{
    const double xbass = logarithmicTaper(controls[bass]);
    const double xlo = linearTaper(controls[loMids]);
    const double xhi = linearTaper(controls[hiMids]);
    const double xtreble = logarithmicTaper(controls[treble]);
    const double xvol = logarithmicTaper(controls[volume]);

    TarvexTonestackComponents c;
    c.Rsrc = sourceResistance;
    c.Cshape = shapeCapacitance(controls[shape]);
    c.Rbass = xbass * 1e6;
    c.RloUpper = (1.0 - xlo) * 25000.0;
    c.RloLower = xlo * 25000.0;
    c.RhiUpper = (1.0 - xhi) * 250000.0;
    c.RhiLower = xhi * 250000.0;
    c.Rtreble = xtreble * 500000.0;
    c.RvolUpper = (1.0 - xvol) * 500000.0;
    // This is the volume pot's lower leg in parallel with 470 kΩ; with xvol = 1 it gives 500k ×
    // 470k / 970k ≈ 242 kΩ.
    c.Rvp = (xvol * 500000.0 * 470000.0) / (xvol * 500000.0 + 470000.0);
    return c;
}

void TarvexTonestack::updateCoefficients()
{
    computeTarvexTonestackCoefficients(componentsFor(parameters, Rsrc), analogDenominator, analogNumerator);
    redesign();
}

} // namespace tarvex
