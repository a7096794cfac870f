#pragma once

#include "dsp/circuit/JFETDrainCurrentModel.h"
#include "dsp/circuit/JFETGateCurrentModel.h"

namespace tarvex {

/** What a stage needs to know about its transistor. The models are not owned. */
struct JFETDevice
{
    JFETDrainCurrentModel* drainModel;
    JFETGateCurrentModel* gateModel;
    double gateDrainCapacitance;  // F, multiplied by the Miller factor
    double gateSourceCapacitance; // F, added unmultiplied
};

/** One row of the device-type table. */
struct JFETDeviceType
{
    double thresholdVoltage;        // Vto(V)
    double transconductance;        // beta(A/V^2)
    double channelLengthModulation; // lambda(1/V)
    double gateDrainCapacitance;    // F
    double gateSourceCapacitance;   // F
};

/** The device type built into the product. */
constexpr int jfetDeviceType = 5;

/** The table row of a device type; unknown types get a generic device without capacitances. */
JFETDeviceType getJFETDeviceType(int type) noexcept;

/** Gate-source junction of every device type: Is = 4.352 nA, N Vt = 49.1748 mV, Gp = 1 uS. */
DiodeParameters getJFETGateJunction() noexcept;

/** The device that every stage of the preamp shares: the built-in type with a diode gate.
    Built on first use and kept for the life of the process; read-only afterwards, so any
    thread may use it, but the first call should come from a construction thread. */
const JFETDevice& getSharedJFETDevice();

} // namespace tarvex
