/*
 * Computes the Gain network's analog transfer function from the taper position and stage 1's
 * output impedance, then redesigns the digital filter from it; the constructor and every Gain
 * change rebuild it this way.
 */
#include "product/TarvexInterstage12.h"

#include "dsp/filters/PotentiometerTaper.h"

namespace tarvex {

TarvexInterstage12::TarvexInterstage12(float sampleRate, double sourceResistance)
    : ParametricIIRFilter<double, 3, 1>(sampleRate), Rsrc(sourceResistance)
{
    updateCoefficients();
}

void TarvexInterstage12::updateCoefficients()
{
    // Ra and Rb always sum to the 1 MΩ track, e.g. x = 0.25 gives 250 kΩ and 750 kΩ.
    const double x = logarithmicTaper(parameters[gain]);
    const double Ra = x * 1e6;         // wiper to ground
    const double Rb = (1.0 - x) * 1e6; // input to wiper
    const double R = Rsrc;

    // A zero constant term means zero gain at DC, from the series 1 nF.
    analogNumerator[0] = 0.0;
    analogNumerator[1] = 2.2e-4 * Ra;
    analogNumerator[2] = 1.034e-13 * Ra * Rb;
    analogNumerator[3] = 0.0;
    analogDenominator[0] = Ra + Rb + 220000.0;
    analogDenominator[1] = 2.2e-4 * (Ra + Rb) + 2.64e-5 * Ra + 1.034e-4 * Rb + 5.9e-10 * Ra * Rb
                           + 1e-9 * R * (Ra + Rb + 220000.0);
    analogDenominator[2] = 1.42208e-13 * Ra * Rb + 4.7e-19 * R * Rb * (Ra + 220000.0) + 1.2e-19 * R * Ra * (Rb + 220000.0);
    // At either end of the track Ra or Rb is zero, so this term and the s² products drop out.
    analogDenominator[3] = 1.2408e-23 * R * Ra * Rb;
    redesign();
}

} // namespace tarvex
