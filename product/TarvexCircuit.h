#pragma once

#include "dsp/circuit/JFETStageBase.h"

namespace tarvex {

// One common-source gain stage of the preamp: the JFET's drain through a resistor to the
// supply, its source through a resistor to ground with an electrolytic across it, and the
// following coupling network's input resistance as the drain load. Its input resistance is
// the driving stage's output impedance, known only once that stage is built.
struct TarvexGainStageCircuit
{
    double supplyVoltage;         // V
    double drainResistor;         // ohm
    double sourceResistor;        // ohm
    double sourceBypassCapacitor; // F
    double drainLoad;             // ohm, coupled through a capacitor
    double sourceLoad;            // ohm, coupled through a capacitor
    double extraGateCapacitance;  // F

    constexpr JFETStageParameters withInputResistance(double inputResistance) const
    {
        return { supplyVoltage, inputResistance, drainResistor, sourceResistor, drainLoad, sourceLoad, extraGateCapacitance };
    }
};

// The output source follower: drain straight to the supply through a token resistor, the
// output taken at the source and coupled to the load.
struct TarvexSourceFollowerCircuit
{
    double supplyVoltage;        // V
    double inputResistance;      // ohm, the tone stack's output as seen by the gate
    double drainResistor;        // ohm
    double sourceResistor;       // ohm
    double drainLoad;            // ohm
    double sourceLoad;           // ohm, the output load
    double extraGateCapacitance; // F

    constexpr JFETStageParameters parameters() const
    {
        return { supplyVoltage, inputResistance, drainResistor, sourceResistor, drainLoad, sourceLoad, extraGateCapacitance };
    }
};

// Circuit values of the preamp's five stages. Build them in order: stage 1 is driven by the
// input source, stages 2 to 4 each by the output impedance of the stage before.
struct TarvexCircuit
{
    static constexpr double noLoad = 1e12;                  // ohm, an absent load
    static constexpr double inputSourceResistance = 5000.0; // ohm, the signal source driving stage 1

    static constexpr TarvexGainStageCircuit stage1 { 18.0, 4700.0, 1200.0, 2.2e-5, 180000.0, noLoad, 0.0 };
    static constexpr TarvexGainStageCircuit stage2 { 18.0, 12000.0, 680.0, 2.2e-5, 220000.0, noLoad, 0.0 };
    static constexpr TarvexGainStageCircuit stage3 { 18.0, 10000.0, 1000.0, 2.2e-5, 690000.0, noLoad, 0.0 };
    static constexpr TarvexGainStageCircuit stage4 { 18.0, 15000.0, 680.0, 2.2e-5, 1e6, noLoad, 0.0 };
    static constexpr TarvexSourceFollowerCircuit stage5 { 18.0, 50000.0, 1.0, 3300.0, noLoad, 100000.0, 0.0 };

    static constexpr int sourceFollowerOutputSelect = 1; // output at the source
};

} // namespace tarvex
