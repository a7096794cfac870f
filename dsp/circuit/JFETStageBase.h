#pragma once

#include "dsp/circuit/JFETDevice.h"
#include "dsp/circuit/OnePoleHighPass.h"

namespace tarvex {

// Circuit values of one JFET stage, in SI units. A very large resistance (1e12 ohm)
// stands for an absent load.
struct JFETStageParameters
{
    double supplyVoltage;        // Vdd at the top of the drain resistor (V)
    double inputResistance;      // Rin in series with the gate: the driving source's impedance (ohm)
    double drainResistance;      // Rd, Vdd to drain (ohm)
    double sourceResistance;     // Rs, source to ground (ohm)
    double drainLoadResistance;  // Rdl, coupled to the drain through an ideal capacitor (ohm)
    double sourceLoadResistance; // Rsl, coupled to the source through an ideal capacitor (ohm)
    double extraGateCapacitance; // Cx, added to the device's gate-drain capacitance (F)
};

// Node voltages and device currents of a stage.
struct OperatingPoint
{
    double vg = 0.0, vs = 0.0, vd = 0.0; // V
    double id = 0.0, ig = 0.0;           // A
};

// One common-source (or source-follower) N-channel JFET stage: its circuit values, its DC
// operating point, static Newton solves of its node equations, the output-impedance and
// input-capacitance estimates the coupling networks are designed from, and the high-pass
// through which its output leaves.
//
// All solving happens at construction (on the thread that builds the preamp); the concrete
// stages then process samples from tables only.
class JFETStageBase
{
public:
    JFETStageBase(const JFETStageBase&) = delete;
    JFETStageBase& operator=(const JFETStageBase&) = delete;

    // Not concurrently with processing; never allocates. Changes only the sample period and
    // the output filter; a rate that is not positive and finite is ignored.
    virtual void setSampleRate(double newSampleRate);

    // Any thread.
    virtual double outputImpedance() const { return outputImpedanceEstimate; }

    // Any thread.
    virtual double inputCapacitance() const { return inputCapacitanceEstimate; }

    // Audio thread: the running operating point that the per-sample model updates.
    virtual OperatingPoint& state() { return runningState; }

    // Audio thread: back to the DC operating point, output filter memory cleared.
    virtual void reset();

    // Construction thread, once the stage has come to rest on a silent input (inside its
    // chain): takes the running state and the output filter's memory as the rest point.
    // Until then the rest point is the DC point with the output filter primed on it.
    void holdStateAsRest() noexcept;

    // Audio thread: back to the rest point, so that a silent input goes on giving a silent
    // output; reset() instead leaves the output filter to start with a step of the whole
    // drain voltage.
    void returnToRest() noexcept;

    virtual ~JFETStageBase() = default;

    // Newton solve of the unloaded stage for input voltage vin; point holds the initial
    // guess and receives the solution. After the iteration cap, or a step that cannot be
    // taken, the last good iterate stands.
    void solveQuiescent(OperatingPoint& point, double vin) const;

    // The same with the loads attached through coupling capacitors charged to the DC point.
    void solveLoaded(OperatingPoint& point, double vin) const;

    const JFETStageParameters& getParameters() const noexcept { return parameters; }
    const JFETDevice& getDevice() const noexcept { return *device; }
    const OperatingPoint& getQuiescent() const noexcept { return quiescent; }
    const OnePoleHighPass& getOutputFilter() const noexcept { return outputFilter; }
    // Audio thread, for a caller that runs the stage's step itself and hands the memory back.
    OnePoleHighPass& getOutputFilter() noexcept { return outputFilter; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    double getInverseSourceResistance() const noexcept { return inverseSourceResistance; }
    double getInverseLoadLineSlope() const noexcept { return inverseLoadLineSlope; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getGain() const noexcept { return gain; }
    double getLoadCompensation() const noexcept { return loadCompensation; }
    double getCutoffDrainSourceVoltage() const noexcept { return cutoffDrainSourceVoltage; }
    double getLoadLineSlope() const noexcept { return loadLineSlope; }

    static constexpr double newtonTolerance = 1e-6;   // V, on every update
    static constexpr int newtonIterationLimit = 100;

    // Inputs and node voltages beyond this are clamped on the per-sample path, far outside
    // anything the circuit can see, so that any finite input gives a finite output.
    static constexpr double nodeVoltageLimit = 1e6; // V

protected:
    JFETStageBase(const JFETDevice* device, double sampleRate, JFETStageParameters parameters);

    virtual void updateGain() = 0;
    virtual void updateInputCapacitance() = 0;
    virtual void updateOutputImpedance() = 0;
    virtual void onReset() {}

    // The values the node equations are written with; probes change some of them.
    struct Circuit
    {
        double supplyVoltage;
        double inputConductance, drainConductance, sourceConductance;
        double drainLoadConductance, sourceLoadConductance;
    };

    Circuit getCircuit() const noexcept;

    // solveLoaded() on a modified circuit; returns the number of iterations taken, or -1
    // when the solve did not converge.
    int solveLoaded(OperatingPoint& point, double vin, const Circuit& circuit) const;

    // The loaded solve at vin = -1e-4 V from the DC point with Vdd x 100, as used by the
    // Thevenin output-impedance estimates.
    OperatingPoint probeOutput(double drainLoadResistance, double sourceLoadResistance) const;

    // Thevenin estimate of the drain's output impedance (two probes); sets Rout and the
    // load compensation.
    void estimateDrainOutputImpedance();

    // Miller estimate (gain + 1)(Cgd + Cx) + Cgs.
    void estimateMillerInputCapacitance();

    JFETStageParameters parameters;
    double inverseInputResistance, inverseDrainResistance, inverseSourceResistance;
    double inverseDrainLoadResistance, inverseSourceLoadResistance;

    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    const JFETDevice* device;

    OperatingPoint quiescent;
    OperatingPoint runningState;

    double gain = 1.0;
    double inputCapacitanceEstimate = 0.0, inverseInputCapacitance = 0.0;
    double outputImpedanceEstimate = 0.0, loadCompensation = 1.0;

    // Drain load line of the loaded stage: Vd = Vs + Vds0 + Id / G.
    double cutoffDrainSourceVoltage = 0.0, loadLineSlope = 0.0, inverseLoadLineSlope = 0.0;

    OnePoleHighPass outputFilter;

    // Where returnToRest() goes: the running state and the output filter's memory.
    OperatingPoint restState;
    double restFilterInput = 0.0, restFilterOutput = 0.0;

private:
    int newtonSolve(OperatingPoint& point, double vin, const Circuit& circuit, bool loaded) const;
    void findLoadedCutoff();
};

} // namespace tarvex
