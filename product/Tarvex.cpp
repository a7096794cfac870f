#include "product/Tarvex.h"

#include "product/TarvexCircuit.h"
#include "product/TarvexInterstage12.h"
#include "product/TarvexLanePair.h"
#include "product/TarvexTonestack.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tarvex {

Tarvex::Tarvex(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      // Each stage is driven by the output impedance of the one before, known only once that one is solved.
      stage1(&getSharedJFETDevice(), sampleRate, TarvexCircuit::stage1.withInputResistance(TarvexCircuit::inputSourceResistance),
             TarvexCircuit::stage1.sourceBypassCapacitor),
      stage2(&getSharedJFETDevice(), sampleRate, TarvexCircuit::stage2.withInputResistance(stage1.outputImpedance()),
             TarvexCircuit::stage2.sourceBypassCapacitor),
      stage3(&getSharedJFETDevice(), sampleRate, TarvexCircuit::stage3.withInputResistance(stage2.outputImpedance()),
             TarvexCircuit::stage3.sourceBypassCapacitor),
      stage4(&getSharedJFETDevice(), sampleRate, TarvexCircuit::stage4.withInputResistance(stage3.outputImpedance()),
             TarvexCircuit::stage4.sourceBypassCapacitor),
      stage5(&getSharedJFETDevice(), TarvexCircuit::sourceFollowerOutputSelect, sampleRate,
             TarvexCircuit::stage5.parameters()),
      gainSmoother(std::make_unique<TarvexInterstage12>(sampleRate, stage1.outputImpedance())),
      network23(sampleRate, stage2.outputImpedance()),
      network34(sampleRate, stage3.outputImpedance()),
      inputNetwork(sampleRate, TarvexCircuit::inputSourceResistance),
      toneStack(std::make_unique<TarvexTonestack>(sampleRate, stage4.outputImpedance()), toneStackSettings())
{
    settle(sampleRate);
}

Tarvex::~Tarvex() = default;

Tarvex::ToneStack::Settings Tarvex::toneStackSettings()
{
    ToneStack::Settings settings;
    settings.pairingMethod = 1;
    settings.rootOrder = cascade::RootOrder::ascendingMagnitude;
    settings.stateHandover = 0;
    settings.fadeShape = 1;
    settings.fadeThreshold = 1000.0;
    return settings;
}

// The output filters start from the DC point with a transient of several volts that
// takes about 0.4 s to die away; running it at a quarter of the rate takes a quarter
// of the samples, and the first block the host sees is silent. The transient swings
// through zero on its way, so one quiet sample is not yet rest: the output has to stay
// quiet for a while.
void Tarvex::settle(float sampleRate)
{
    const float settlingRate = sampleRate / 4.0f;
    const float holdSamples = settlingRate * settlingHoldSeconds;
    const int hold = holdSamples >= 1.0f && holdSamples < static_cast<float>(maxSettlingSamples)
                         ? static_cast<int>(holdSamples)
                         : 1;

    setSampleRate(settlingRate);
    settlingSamples = 0;
    int quiet = 0;
    while (quiet < hold && settlingSamples < maxSettlingSamples)
    {
        quiet = std::fabs(processSample(0.0)) <= settledLevel ? quiet + 1 : 0;
        ++settlingSamples;
    }
    setSampleRate(sampleRate);
    // A chain that will not come to rest must not hand its state to the first block.
    if (quiet < hold)
    {
        reset();
        return;
    }
    // This is where a reset comes back to: the stages' DC points alone are not rest, and a
    // chain restarted from them would thump for most of a second.
    stage1.holdStateAsRest();
    stage2.holdStateAsRest();
    stage3.holdStateAsRest();
    stage4.holdStateAsRest();
    stage5.holdStateAsRest();
}

const JFETStageFullyBypassedSource& Tarvex::getGainStage(int index) const
{
    switch (index)
    {
        case 0: return stage1;
        case 1: return stage2;
        case 2: return stage3;
        default: return stage4;
    }
}

double Tarvex::throughSection(int section, double x)
{
    switch (section)
    {
        case 0: return throughStage1(x);
        case 1: return throughStage2(x);
        case 2: return throughStage3(x);
        case 3: return throughStage4(x);
        case 4: return throughToneStack(x);
        default: return throughStage5(x);
    }
}

// Each stage's source node is a recurrence through two table look-ups, and the tone
// stack a chain of sections, so no section can finish a sample much faster than its
// chain of latencies. The sections are therefore skewed: in one step section k works on
// sample i - k. Every sample still passes the sections in circuit order, but within a
// step the sections are independent, and the processor overlaps them instead of waiting
// on each in turn.
void Tarvex::renderMonoToMono(const double* in, double* out, int frames)
{
    // The vector kernel runs steady blocks with fewer instructions; fades and new tone sets
    // go through the scalar chain, which handles them.
    if (frames > TarvexLanePair::monoDepth && toneStack.isSteady())
    {
        renderInLanes(in, out, frames);
        return;
    }
    renderScalar(in, out, frames);
}

double Tarvex::throughSteadySection(int section, double x)
{
    return section == 4 ? toneStack.processSteadySample(x) : throughSection(section, x);
}

// The vector kernel's skews (TarvexLanePair::monoSkew) with the pipeline filled and drained
// section by section; every section still takes its samples in order.
void Tarvex::renderInLanes(const double* in, double* out, int frames)
{
    TarvexLanePair::MonoPending pending;
    beginSkewedBlock(in, pending);
    TarvexLanePair::runMonoSteps(*this, in, out, TarvexLanePair::monoDepth, frames, pending);
    endSkewedBlock(out, frames, pending);
}

void Tarvex::beginSkewedBlock(const double* in, TarvexLanePair::MonoPending& pending)
{
    constexpr int depth = TarvexLanePair::monoDepth;
    constexpr const int* skew = TarvexLanePair::monoSkew;
    // y[k][j]: section k's output for sample j.
    double y[numSections][depth];
    for (int k = 0; k < numSections; ++k)
        for (int j = 0; j < depth - skew[k]; ++j)
            y[k][j] = throughSteadySection(k, k == 0 ? in[j] : y[k - 1][j]);
    for (int k = 0; k < numSections - 1; ++k)
        for (int n = 0; n < 2; ++n)
            pending[k][n] = depth - 1 - n - skew[k] >= 0 ? y[k][depth - 1 - n - skew[k]] : 0.0;
}

void Tarvex::endSkewedBlock(double* out, int frames, const TarvexLanePair::MonoPending& pending)
{
    constexpr int depth = TarvexLanePair::monoDepth;
    constexpr const int* skew = TarvexLanePair::monoSkew;
    // y[k][j]: section k's output for sample frames - depth + j.
    double y[numSections][depth];
    for (int k = 0; k < numSections - 1; ++k)
        for (int n = 0; n < 2 && depth - 1 - n - skew[k] >= 0; ++n)
            y[k][depth - 1 - n - skew[k]] = pending[k][n];
    for (int k = 1; k < numSections; ++k)
        for (int j = depth - skew[k]; j < depth; ++j)
            y[k][j] = throughSteadySection(k, y[k - 1][j]);
    for (int j = 0; j < depth; ++j)
        out[frames - depth + j] = y[numSections - 1][j];
}

void Tarvex::renderScalar(const double* in, double* out, int frames)
{
    constexpr int depth = numSections - 1; // samples in flight between first and last section
    if (frames <= depth)
    {
        for (int i = 0; i < frames; ++i)
            out[i] = processSample(in[i]);
        return;
    }

    // pending[k]: the output of section k, waiting for section k + 1. Later sections go
    // first in each step, so that in and out may be the same array.
    double pending[depth];
    for (int i = 0; i < depth; ++i)
    {
        for (int k = i; k > 0; --k)
            pending[k] = throughSection(k, pending[k - 1]);
        pending[0] = throughSection(0, in[i]);
    }

    double a = pending[0], b = pending[1], c = pending[2], d = pending[3], e = pending[4];
    for (int i = depth; i < frames; ++i)
    {
        out[i - depth] = throughStage5(e);
        e = throughToneStack(d);
        d = throughStage4(c);
        c = throughStage3(b);
        b = throughStage2(a);
        a = throughStage1(in[i]);
    }
    pending[0] = a;
    pending[1] = b;
    pending[2] = c;
    pending[3] = d;
    pending[4] = e;

    for (int j = 0; j < depth; ++j)
    {
        out[frames - depth + j] = throughSection(depth, pending[depth - 1]);
        for (int k = depth - 1; k > j; --k)
            pending[k] = throughSection(k, pending[k - 1]);
    }
}

void Tarvex::onSampleRateChanged(float rate)
{
    gainSmoother.setSampleRate(rate);
    network23.setSampleRate(rate);
    network34.setSampleRate(rate);
    stage1.setSampleRate(rate);
    stage2.setSampleRate(rate);
    stage3.setSampleRate(rate);
    stage4.setSampleRate(rate);
    stage5.setSampleRate(rate);
    inputNetwork.setSampleRate(rate);
    // The cascade is redesigned at the new rate when the audio thread takes the set.
    toneStack.getFilter().setSampleRate(rate);
    toneStack.setSampleRate(rate);
    toneStack.submitFilterCoefficients();
}

void Tarvex::onReset()
{
    gainSmoother.reset();
    network23.reset();
    network34.reset();
    inputNetwork.reset();
    toneStack.reset();
    // Back to where construction left the chain, at rest on a silent input.
    stage1.returnToRest();
    stage2.returnToRest();
    stage3.returnToRest();
    stage4.returnToRest();
    stage5.returnToRest();
}

void Tarvex::onParameterValueChanged(int index, float value)
{
    // Normalised values beyond 0 … 1 would move the potentiometer tapers past their ends.
    value = std::clamp(value, 0.0f, 1.0f);
    switch (index)
    {
        case power:
            setState(value >= 0.5f ? ProcessingState::Processing : ProcessingState::Bypassed);
            break;
        case gain:
            gainSmoother.setTarget(TarvexInterstage12::gain, value);
            break;
        case shape:
        case bass:
        case loMids:
        case hiMids:
        case treble:
        case volume:
        {
            static constexpr int toneStackParameter[] = { TarvexTonestack::shape, TarvexTonestack::bass,
                                                          TarvexTonestack::loMids, TarvexTonestack::hiMids,
                                                          TarvexTonestack::treble, TarvexTonestack::volume };
            toneStack.getFilter().setParameter(toneStackParameter[index - shape], true, value);
            toneStack.submitFilterCoefficients();
            break;
        }
        default:
            break;
    }
}

} // namespace tarvex
