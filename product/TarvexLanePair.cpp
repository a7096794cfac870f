#include "product/TarvexLanePair.h"

#include "dsp/circuit/TablePairLanes.h"
#include "product/Tarvex.h"

namespace tarvex {

namespace {

constexpr double nodeLimit = JFETStageBase::nodeVoltageLimit;
constexpr int numSections = 6; // of Tarvex's chain, as its mono path skews them

// The compiler's inlining budget runs out inside the skewed loop; the sections must not be
// calls, or their state goes through memory every sample.
#define TARVEX_LANE_INLINE inline __attribute__((always_inline))

// A transposed direct form II kernel of order N over both lanes.
template <typename V, int N>
struct FilterLanes
{
    V b[N + 1], a[N + 1], s[N];

    template <typename FL, typename FR>
    void loadCoefficients(const FL& l, const FR& r)
    {
        for (int k = 0; k <= N; ++k)
        {
            b[k] = V::pair(l.getDigitalNumerator()[k], r.getDigitalNumerator()[k]);
            a[k] = V::pair(l.getDigitalDenominator()[k], r.getDigitalDenominator()[k]);
        }
    }

    template <typename FL, typename FR>
    void load(FL& l, FR& r)
    {
        loadCoefficients(l, r);
        for (int k = 0; k < N; ++k)
            s[k] = V::pair(l.getStateData()[k], r.getStateData()[k]);
    }

    template <typename FL, typename FR>
    void store(FL& l, FR& r) const
    {
        for (int k = 0; k < N; ++k)
        {
            l.getStateData()[k] = s[k].left();
            r.getStateData()[k] = s[k].right();
        }
    }

    TARVEX_LANE_INLINE V process(V x)
    {
        const V y = b[0] * x + s[0];
        for (int i = 1; i < N; ++i)
            s[i - 1] = b[i] * x + s[i] - a[i] * y;
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }
};

// The stages' output high-pass over both lanes.
template <typename V>
struct HighPassLanes
{
    V a, x1, y1;

    void load(const OnePoleHighPass& l, const OnePoleHighPass& r)
    {
        a = V::pair(l.getCoefficient(), r.getCoefficient());
        x1 = V::pair(l.getPreviousInput(), r.getPreviousInput());
        y1 = V::pair(l.getPreviousOutput(), r.getPreviousOutput());
    }

    void store(OnePoleHighPass& l, OnePoleHighPass& r) const
    {
        l.prime(x1.left(), y1.left());
        r.prime(x1.right(), y1.right());
    }

    TARVEX_LANE_INLINE V process(V x)
    {
        const V y = a * (y1 + x - x1);
        x1 = x;
        y1 = y;
        return y;
    }
};

template <typename V>
struct BypassedStageLanes
{
    TablePairLanes<V> gate, drain;
    V inputResistance, samplePeriod, inverseSourceResistance, inverseBypassCapacitance;
    V cutoffDrainSource, inverseLoadLineSlope, loadCompensation;
    // Held rather than built each sample: the compiler rebuilds broadcast constants every time.
    V lowLimit = V::all(-nodeLimit), highLimit = V::all(nodeLimit);
    V vg, vs, vd, id, ig;
    HighPassLanes<V> filter;

    BypassedStageLanes(JFETStageFullyBypassedSource& l, JFETStageFullyBypassedSource& r)
        : gate(l.getGateCurrentTable(), r.getGateCurrentTable()),
          drain(l.getDrainCurrentTable(), r.getDrainCurrentTable()),
          inputResistance(V::pair(l.getParameters().inputResistance, r.getParameters().inputResistance)),
          samplePeriod(V::pair(l.getSamplePeriod(), r.getSamplePeriod())),
          inverseSourceResistance(V::pair(l.getInverseSourceResistance(), r.getInverseSourceResistance())),
          inverseBypassCapacitance(V::pair(l.getInverseSourceBypassCapacitance(), r.getInverseSourceBypassCapacitance())),
          cutoffDrainSource(V::pair(l.getCutoffDrainSourceVoltage(), r.getCutoffDrainSourceVoltage())),
          inverseLoadLineSlope(V::pair(l.getInverseLoadLineSlope(), r.getInverseLoadLineSlope())),
          loadCompensation(V::pair(l.getLoadCompensation(), r.getLoadCompensation()))
    {
        const OperatingPoint& pl = l.state();
        const OperatingPoint& pr = r.state();
        vg = V::pair(pl.vg, pr.vg);
        vs = V::pair(pl.vs, pr.vs);
        vd = V::pair(pl.vd, pr.vd);
        id = V::pair(pl.id, pr.id);
        ig = V::pair(pl.ig, pr.ig);
        filter.load(l.getOutputFilter(), r.getOutputFilter());
    }

    void store(JFETStageFullyBypassedSource& l, JFETStageFullyBypassedSource& r) const
    {
        l.state() = { vg.left(), vs.left(), vd.left(), id.left(), ig.left() };
        r.state() = { vg.right(), vs.right(), vd.right(), id.right(), ig.right() };
        filter.store(l.getOutputFilter(), r.getOutputFilter());
    }

    // Only vs carries from sample to sample; the other node values are kept for store(),
    // so a caller may keep them on the last step before it alone.
    template <bool keepNodes = true>
    TARVEX_LANE_INLINE V process(V vin)
    {
        const V input = clampLanes(vin, lowLimit, highLimit);
        const V gateCurrent = gate.valueAt(input - vs);
        const V gateVoltage = input - inputResistance * gateCurrent;
        const V drainCurrent = drain.valueAt(gateVoltage - vs);
        vs = limitLanes(vs + samplePeriod * (gateCurrent + drainCurrent - vs * inverseSourceResistance)
                            * inverseBypassCapacitance,
                        lowLimit, highLimit);
        const V drainVoltage = vs + cutoffDrainSource + drainCurrent * inverseLoadLineSlope;
        if (keepNodes)
        {
            ig = gateCurrent;
            vg = gateVoltage;
            id = drainCurrent;
            vd = drainVoltage;
        }
        return filter.process(drainVoltage) * loadCompensation;
    }
};

template <typename V>
struct SourceFollowerLanes
{
    TablePairLanes<V> transfer;
    V loadCompensation;
    V lowLimit = V::all(-nodeLimit), highLimit = V::all(nodeLimit);
    HighPassLanes<V> filter;

    SourceFollowerLanes(JFETStageUnbypassedSource& l, JFETStageUnbypassedSource& r)
        : transfer(l.getTransferTable(), r.getTransferTable()),
          loadCompensation(V::pair(l.getLoadCompensation(), r.getLoadCompensation()))
    {
        filter.load(l.getOutputFilter(), r.getOutputFilter());
    }

    void store(JFETStageUnbypassedSource& l, JFETStageUnbypassedSource& r) const
    {
        filter.store(l.getOutputFilter(), r.getOutputFilter());
    }

    TARVEX_LANE_INLINE V process(V vin)
    {
        const V input = clampLanes(vin, lowLimit, highLimit);
        return filter.process(transfer.valueAt(input)) * loadCompensation;
    }
};

// The tone stack's running cascade; both lanes' cascades have the same section orders.
template <typename V>
struct CascadeLanes
{
    static constexpr int maxSections = 6;

    struct Section
    {
        int order;
        V b0, b1, b2, a1, a2;
        V x1, x2, y1, y2;
    };

    Section sections[maxSections];
    int count = 0;

    static bool sameShape(const Tarvex::ToneStack& l, const Tarvex::ToneStack& r)
    {
        if (l.getNumSections() != r.getNumSections() || l.getNumSections() > maxSections)
            return false;
        for (int i = 0; i < l.getNumSections(); ++i)
            if (l.getSection(i).order != r.getSection(i).order)
                return false;
        return true;
    }

    CascadeLanes(Tarvex::ToneStack& l, Tarvex::ToneStack& r) : count(l.getNumSections())
    {
        for (int i = 0; i < count; ++i)
        {
            const TBaseFilter<double>& sl = l.getSection(i);
            const TBaseFilter<double>& sr = r.getSection(i);
            Section& s = sections[i];
            s.order = sl.order;
            const double* bl = sl.digitalNumerator.getData();
            const double* br = sr.digitalNumerator.getData();
            const double* al = sl.digitalDenominator.getData();
            const double* ar = sr.digitalDenominator.getData();
            s.b0 = V::pair(bl[0], br[0]);
            s.b1 = V::pair(bl[1], br[1]);
            s.a1 = V::pair(al[1], ar[1]);
            s.b2 = s.order == 2 ? V::pair(bl[2], br[2]) : V::all(0.0);
            s.a2 = s.order == 2 ? V::pair(al[2], ar[2]) : V::all(0.0);
            s.x1 = V::pair(sl.inputHistory[1], sr.inputHistory[1]);
            s.x2 = V::pair(sl.inputHistory[2], sr.inputHistory[2]);
            s.y1 = V::pair(sl.outputHistory[1], sr.outputHistory[1]);
            s.y2 = V::pair(sl.outputHistory[2], sr.outputHistory[2]);
        }
    }

    void store(Tarvex::ToneStack& l, Tarvex::ToneStack& r) const
    {
        for (int i = 0; i < count; ++i)
        {
            TBaseFilter<double>& sl = l.getSection(i);
            TBaseFilter<double>& sr = r.getSection(i);
            const Section& s = sections[i];
            sl.inputHistory[1] = s.x1.left();
            sr.inputHistory[1] = s.x1.right();
            sl.inputHistory[2] = s.x2.left();
            sr.inputHistory[2] = s.x2.right();
            sl.outputHistory[1] = s.y1.left();
            sr.outputHistory[1] = s.y1.right();
            sl.outputHistory[2] = s.y2.left();
            sr.outputHistory[2] = s.y2.right();
        }
    }

    // A first-order section never reads its second history, which only has to be right
    // when stored: a caller may keep it on the last step before store() alone.
    template <bool keepFirstOrderHistory = true>
    TARVEX_LANE_INLINE V process(V x)
    {
        for (int i = 0; i < count; ++i)
        {
            Section& s = sections[i];
            V y;
            if (s.order == 2)
            {
                y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
                s.x2 = s.x1;
                s.y2 = s.y1;
            }
            else
            {
                y = s.b0 * x + s.b1 * s.x1 - s.a1 * s.y1;
                if (keepFirstOrderHistory)
                {
                    s.x2 = s.x1;
                    s.y2 = s.y1;
                }
            }
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x;
    }
};

// The whole chain of both preamps, in the mono chain's sections.
template <typename V>
struct ChainLanes
{
    Tarvex::GainSmoother& leftSmoother;
    Tarvex::GainSmoother& rightSmoother;
    FilterLanes<V, 1> inputNetwork;
    FilterLanes<V, 3> gainNetwork;
    FilterLanes<V, 2> network23;
    FilterLanes<V, 3> network34;
    BypassedStageLanes<V> stage1, stage2, stage3, stage4;
    CascadeLanes<V> toneStack;
    SourceFollowerLanes<V> stage5;

    ChainLanes(Tarvex::Sections l, Tarvex::Sections r)
        : leftSmoother(l.gainSmoother), rightSmoother(r.gainSmoother),
          stage1(l.stage1, r.stage1), stage2(l.stage2, r.stage2), stage3(l.stage3, r.stage3),
          stage4(l.stage4, r.stage4), toneStack(l.toneStack, r.toneStack), stage5(l.stage5, r.stage5)
    {
        inputNetwork.load(l.inputNetwork, r.inputNetwork);
        gainNetwork.load(l.gainSmoother.getFilter(), r.gainSmoother.getFilter());
        network23.load(l.network23, r.network23);
        network34.load(l.network34, r.network34);
    }

    void store(Tarvex::Sections l, Tarvex::Sections r) const
    {
        inputNetwork.store(l.inputNetwork, r.inputNetwork);
        gainNetwork.store(l.gainSmoother.getFilter(), r.gainSmoother.getFilter());
        network23.store(l.network23, r.network23);
        network34.store(l.network34, r.network34);
        stage1.store(l.stage1, r.stage1);
        stage2.store(l.stage2, r.stage2);
        stage3.store(l.stage3, r.stage3);
        stage4.store(l.stage4, r.stage4);
        toneStack.store(l.toneStack, r.toneStack);
        stage5.store(l.stage5, r.stage5);
    }

    TARVEX_LANE_INLINE V throughStage1(V x) { return stage1.process(inputNetwork.process(x)); }
    TARVEX_LANE_INLINE V throughStage2(V x)
    {
        // Both glides advance every sample, as each preamp's own smoother does; one preamp
        // in both lanes advances once.
        const bool leftGliding = leftSmoother.advance();
        const bool rightGliding = &rightSmoother != &leftSmoother && rightSmoother.advance();
        if (leftGliding || rightGliding)
            gainNetwork.loadCoefficients(leftSmoother.getFilter(), rightSmoother.getFilter());
        return stage2.process(gainNetwork.process(x));
    }
    TARVEX_LANE_INLINE V throughStage3(V x) { return stage3.process(network23.process(x)); }
    TARVEX_LANE_INLINE V throughStage4(V x) { return stage4.process(network34.process(x)); }
    TARVEX_LANE_INLINE V throughToneStack(V x) { return toneStack.process(x); }
    TARVEX_LANE_INLINE V throughStage5(V x) { return stage5.process(x); }

    V throughSection(int section, V x)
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
};

// One preamp's chain with its four gain stages paired into two vectors: stages 1 and 3 in
// one, 2 and 4 in the other, skewed two samples apart (TarvexLanePair::monoSkew). Each
// vector takes its inputs from the other's outputs of two steps before, so the paths
// between lanes span four steps and no lane's recurrence waits on its partner's. The
// networks in front of stages 2 and 4, both third order, pair the same way; the other two
// networks, the tone stack and the source follower run in single lanes. Every section
// performs its scalar operations in their scalar order.
template <typename V>
struct MonoChainLanes
{
    using Single = SingleLane;

    Tarvex::GainSmoother& smoother;
    TarvexInterstage34& network34;
    FilterLanes<Single, 1> inputNetwork;
    FilterLanes<Single, 2> network23;
    FilterLanes<V, 3> networks24; // Gain network | network 3-4
    BypassedStageLanes<V> stages13;
    BypassedStageLanes<V> stages24;
    CascadeLanes<Single> toneStack;
    SourceFollowerLanes<Single> stage5;

    explicit MonoChainLanes(Tarvex::Sections s)
        : smoother(s.gainSmoother), network34(s.network34), stages13(s.stage1, s.stage3), stages24(s.stage2, s.stage4),
          toneStack(s.toneStack, s.toneStack), stage5(s.stage5, s.stage5)
    {
        inputNetwork.load(s.inputNetwork, s.inputNetwork);
        network23.load(s.network23, s.network23);
        networks24.load(s.gainSmoother.getFilter(), s.network34);
    }

    void store(Tarvex::Sections s) const
    {
        inputNetwork.store(s.inputNetwork, s.inputNetwork);
        network23.store(s.network23, s.network23);
        networks24.store(s.gainSmoother.getFilter(), s.network34);
        stages13.store(s.stage1, s.stage3);
        stages24.store(s.stage2, s.stage4);
        toneStack.store(s.toneStack, s.toneStack);
        stage5.store(s.stage5, s.stage5);
    }

    // Step i. Before it odd[j] holds the outputs of stages 1 and 3 for samples i - 1 - j and
    // i - 5 - j, even[j] those of stages 2 and 4 for samples i - 3 - j and i - 7 - j, tone
    // the tone stack's for sample i - 8; x is sample i. Returns the output for sample i - 8.
    // The last step before store() keeps every history (CascadeLanes::process).
    template <bool last>
    TARVEX_LANE_INLINE double step(double x, V (&odd)[2], V (&even)[2], double& tone)
    {
        const double y = stage5.process(Single{ tone }).v;
        tone = toneStack.template process<last>(Single{ even[0].right() }).v;
        if (smoother.advance())
            networks24.loadCoefficients(smoother.getFilter(), network34);
        const V nextEven = stages24.template process<last>(networks24.process(odd[1]));
        const double into1 = inputNetwork.process(Single{ x }).v;
        const double into3 = network23.process(Single{ even[1].left() }).v;
        const V nextOdd = stages13.template process<last>(V::pair(into1, into3));
        odd[1] = odd[0];
        odd[0] = nextOdd;
        even[1] = even[0];
        even[0] = nextEven;
        return y;
    }
};

} // namespace

bool TarvexLanePair::canRunInLanes() const
{
    return left.getEffectiveState() == ProcessingState::Processing
        && right.getEffectiveState() == ProcessingState::Processing && left.getToneStack().isSteady()
        && right.getToneStack().isSteady() && CascadeLanes<ScalarLanes>::sameShape(left.getToneStack(), right.getToneStack());
}

void TarvexLanePair::renderPair(const double* inL, const double* inR, double* outL, double* outR, int frames)
{
    if (frames <= 0)
        return;
    if (!canRunInLanes())
    {
        left.processMonoToMono(inL, outL, frames);
        right.processMonoToMono(inR, outR, frames);
        return;
    }
    if (variant == Variant::scalar)
        renderInLanes<ScalarLanes>(inL, inR, outL, outR, frames);
    else
        renderInLanes<Sse2Lanes>(inL, inR, outL, outR, frames);
}

void TarvexLanePair::runMonoSteps(Tarvex& preamp, const double* in, double* out, int begin, int end,
                                  MonoPending& pending)
{
    static_assert(monoSkew[0] == 0 && monoSkew[1] == 2 && monoSkew[2] == 4 && monoSkew[3] == 6 && monoSkew[4] == 7
                      && monoSkew[5] == monoDepth,
                  "the kernel's lanes are laid out for these skews");
    using V = Sse2Lanes;
    MonoChainLanes<V> chain(preamp.getSections());
    V odd[2] = { V::pair(pending[0][0], pending[2][0]), V::pair(pending[0][1], pending[2][1]) };
    V even[2] = { V::pair(pending[1][0], pending[3][0]), V::pair(pending[1][1], pending[3][1]) };
    double tone = pending[4][0];
    for (int i = begin; i < end - 1; ++i)
        out[i - monoDepth] = chain.template step<false>(in[i], odd, even, tone);
    if (begin < end)
        out[end - 1 - monoDepth] = chain.template step<true>(in[end - 1], odd, even, tone);
    for (int j = 0; j < 2; ++j)
    {
        pending[0][j] = odd[j].left();
        pending[1][j] = even[j].left();
        pending[2][j] = odd[j].right();
        pending[3][j] = even[j].right();
    }
    pending[4][0] = tone;
    chain.store(preamp.getSections());
}

// The sections are skewed as in the mono path (Tarvex::renderMonoToMono): in one step
// section k works on sample i - k, which changes no result, only the order of work.
template <typename V>
void TarvexLanePair::renderInLanes(const double* inL, const double* inR, double* outL, double* outR, int frames)
{
    ChainLanes<V> chain(left.getSections(), right.getSections());
    constexpr int depth = numSections - 1;
    auto input = [&](int i) { return V::pair(inL[i], inR[i]); };
    auto output = [&](int i, V y) {
        outL[i] = y.left();
        outR[i] = y.right();
    };

    if (frames <= depth)
    {
        for (int i = 0; i < frames; ++i)
        {
            V x = input(i);
            for (int k = 0; k <= depth; ++k)
                x = chain.throughSection(k, x);
            output(i, x);
        }
        chain.store(left.getSections(), right.getSections());
        return;
    }

    V pending[depth];
    for (int i = 0; i < depth; ++i)
    {
        for (int k = i; k > 0; --k)
            pending[k] = chain.throughSection(k, pending[k - 1]);
        pending[0] = chain.throughSection(0, input(i));
    }

    V a = pending[0], b = pending[1], c = pending[2], d = pending[3], e = pending[4];
    for (int i = depth; i < frames; ++i)
    {
        output(i - depth, chain.throughStage5(e));
        e = chain.throughToneStack(d);
        d = chain.throughStage4(c);
        c = chain.throughStage3(b);
        b = chain.throughStage2(a);
        a = chain.throughStage1(input(i));
    }
    pending[0] = a;
    pending[1] = b;
    pending[2] = c;
    pending[3] = d;
    pending[4] = e;

    for (int j = 0; j < depth; ++j)
    {
        output(frames - depth + j, chain.throughSection(depth, pending[depth - 1]));
        for (int k = depth - 1; k > j; --k)
            pending[k] = chain.throughSection(k, pending[k - 1]);
    }
    chain.store(left.getSections(), right.getSections());
}

} // namespace tarvex
