#pragma once

#include "dsp/circuit/JFETStageFullyBypassedSource.h"
#include "dsp/circuit/JFETStageUnbypassedSource.h"
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/filters/ParametricIIRFilter.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"
#include "product/TarvexInputNetwork.h"
#include "product/TarvexInterstage23.h"
#include "product/TarvexInterstage34.h"
#include "product/TarvexLanePair.h"

namespace tarvex {

// One mono channel of the preamp: input network, four common-source stages
// with the Gain network and two coupling networks between them, the tone
// stack and the output source follower, run sample by sample in volts.
//
// Construction solves every stage and settles the chain, so the first block
// after it starts silent. Threads: construct off the audio thread; render on
// the audio thread; parameter, rate and reset calls on the host's other
// threads (rate and reset between blocks).
class Tarvex : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        power = 0,
        gain,
        shape,
        bass,
        loMids,
        hiMids,
        treble,
        volume,
        numParameters
    };

    using GainNetwork = ParametricIIRFilter<double, 3, 1>;
    using GainSmoother = FilterParameterChangeSmoother<double, GainNetwork>;
    using ToneStackFilter = ParametricIIRFilter<double, 6, 6>;
    using ToneStack = FilterFactorizerWrapper<double, ToneStackFilter, 6>;

    // Construction thread; allocates, runs every stage's solves and the settling pass.
    Tarvex(const String& name, float sampleRate);
    ~Tarvex() override;

    // Audio thread: one input sample (V) through the whole chain, in circuit order.
    double processSample(double x)
    {
        return throughStage5(throughToneStack(throughStage4(throughStage3(throughStage2(throughStage1(x))))));
    }

    // Any thread; for inspection. Gain stages by index 0 … 3, in circuit order.
    const JFETStageFullyBypassedSource& getGainStage(int index) const;
    const JFETStageUnbypassedSource& getSourceFollower() const { return stage5; }
    const GainSmoother& getGainSmoother() const { return gainSmoother; }
    const ToneStack& getToneStack() const { return toneStack; }
    // The chain's sections, for a kernel that runs them itself (TarvexLanePair); audio thread.
    struct Sections
    {
        TarvexInputNetwork& inputNetwork;
        JFETStageFullyBypassedSource& stage1;
        GainSmoother& gainSmoother;
        JFETStageFullyBypassedSource& stage2;
        TarvexInterstage23& network23;
        JFETStageFullyBypassedSource& stage3;
        TarvexInterstage34& network34;
        JFETStageFullyBypassedSource& stage4;
        ToneStack& toneStack;
        JFETStageUnbypassedSource& stage5;
    };
    Sections getSections()
    {
        return { inputNetwork, stage1, gainSmoother, stage2, network23, stage3, network34, stage4, toneStack, stage5 };
    }

    // Audio thread, for a caller that runs the skewed kernel of several preamps at once
    // (TarvexLanePair): the first monoDepth samples of a steady block, run into the
    // pipeline until it holds what step monoDepth needs; and after the kernel's last step
    // (frames > monoDepth), the pipeline drained into the block's last monoDepth outputs.
    void beginSkewedBlock(const double* in, TarvexLanePair::MonoPending& pending);
    void endSkewedBlock(double* out, int frames, const TarvexLanePair::MonoPending& pending);

    // Samples the settling pass took.
    int getSettlingSamples() const { return settlingSamples; }

    static constexpr double settledLevel = 1e-9; // V
    // The settling transient crosses zero on its way to rest; this long a quiet output
    // tells rest from a crossing.
    static constexpr float settlingHoldSeconds = 0.05f;
    // The settling pass gives up here and resets the chain instead.
    static constexpr int maxSettlingSamples = 1 << 20;

protected:
    using AudioProcessor::renderMonoToMono;

    void renderMonoToMono(const double* in, double* out, int frames) override;
    void onSampleRateChanged(float rate) override;
    void onReset() override;
    void onParameterValueChanged(int index, float value) override;

private:
    // The chain in sections that each hold their own state only.
    double throughStage1(double x) { return stage1.processSample(inputNetwork.processSample(x)); }
    double throughStage2(double x) { return stage2.processSample(gainSmoother.processSample(x)); }
    double throughStage3(double x) { return stage3.processSample(network23.processSample(x)); }
    double throughStage4(double x) { return stage4.processSample(network34.processSample(x)); }
    double throughToneStack(double x) { return toneStack.processSample(x); }
    double throughStage5(double x) { return stage5.processSample(x); }
    static constexpr int numSections = 6;
    double throughSection(int section, double x);
    void renderScalar(const double* in, double* out, int frames);
    // throughSection with the tone stack taking no new set, as the vector kernel runs it.
    double throughSteadySection(int section, double x);
    void renderInLanes(const double* in, double* out, int frames);

    static ToneStack::Settings toneStackSettings();
    void settle(float sampleRate);

    JFETStageFullyBypassedSource stage1, stage2, stage3, stage4;
    JFETStageUnbypassedSource stage5;
    GainSmoother gainSmoother;
    TarvexInterstage23 network23;
    TarvexInterstage34 network34;
    TarvexInputNetwork inputNetwork;
    ToneStack toneStack;
    int settlingSamples = 0;
};

} // namespace tarvex
