#pragma once

// The preamp's chain in vector lanes, for TarvexLanePair: the mono kernel (one preamp, its
// gain stages two to a vector) and the stereo one (two preamps, their gain stages four to
// a vector) are one template over the lane type.
//
// Everything here has internal linkage on purpose: TarvexLanePairAvx.cpp compiles these
// templates again for AVX, and the baseline code must never link to one of those copies.
// A file that includes this header for another instruction set includes the headers below
// first, outside its target region, so that only these kernels take the target.

#include "dsp/circuit/TablePairLanes.h"
#include "product/Tarvex.h"
#include "product/TarvexLanePair.h"

#include <cstddef>
#include <utility>

namespace tarvex {
namespace {

// The compiler's inlining budget runs out inside the skewed loop; the sections must not be
// calls, or their state goes through memory every sample.
#define TARVEX_LANE_INLINE inline __attribute__((always_inline))

// Hands lane k of v to set(targets[k], value), in lane order.
template <typename V, typename Set, typename... T>
TARVEX_LANE_INLINE void scatter(const V& v, Set set, T&... targets)
{
    static_assert(sizeof...(T) == V::width, "one target per lane");
    double lanes[V::width];
    v.storeTo(lanes);
    int lane = 0;
    (set(targets, lanes[lane++]), ...);
}

template <typename T, typename... Others>
T& firstOf(T& first, Others&...)
{
    return first;
}

// A transposed direct form II kernel of order N, one filter per lane.
template <typename V, int N>
struct FilterLanes
{
    V b[N + 1], a[N + 1], s[N];

    template <typename... F>
    void loadCoefficients(const F&... f)
    {
        for (int k = 0; k <= N; ++k)
        {
            b[k] = V::of(f.getDigitalNumerator()[k]...);
            a[k] = V::of(f.getDigitalDenominator()[k]...);
        }
    }

    template <typename... F>
    void load(F&... f)
    {
        loadCoefficients(f...);
        for (int k = 0; k < N; ++k)
            s[k] = V::of(f.getStateData()[k]...);
    }

    template <typename... F>
    void store(F&... f) const
    {
        for (int k = 0; k < N; ++k)
            scatter(s[k], [k](auto& filter, double value) { filter.getStateData()[k] = value; }, f...);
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

// The stages' output high-pass, one per lane.
template <typename V>
struct HighPassLanes
{
    V a, x1, y1;

    template <typename... F>
    void load(const F&... f)
    {
        a = V::of(f.getCoefficient()...);
        x1 = V::of(f.getPreviousInput()...);
        y1 = V::of(f.getPreviousOutput()...);
    }

    template <typename... F>
    void store(F&... f) const
    {
        double x[V::width], y[V::width];
        x1.storeTo(x);
        y1.storeTo(y);
        int lane = 0;
        ((f.prime(x[lane], y[lane]), ++lane), ...);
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
    V lowLimit = V::all(-JFETStageBase::nodeVoltageLimit), highLimit = V::all(JFETStageBase::nodeVoltageLimit);
    V vg, vs, vd, id, ig;
    HighPassLanes<V> filter;

    template <typename... S>
    explicit BypassedStageLanes(S&... s)
        : gate(s.getGateCurrentTable()...),
          drain(s.getDrainCurrentTable()...),
          inputResistance(V::of(s.getParameters().inputResistance...)),
          samplePeriod(V::of(s.getSamplePeriod()...)),
          inverseSourceResistance(V::of(s.getInverseSourceResistance()...)),
          inverseBypassCapacitance(V::of(s.getInverseSourceBypassCapacitance()...)),
          cutoffDrainSource(V::of(s.getCutoffDrainSourceVoltage()...)),
          inverseLoadLineSlope(V::of(s.getInverseLoadLineSlope()...)),
          loadCompensation(V::of(s.getLoadCompensation()...))
    {
        vg = V::of(s.state().vg...);
        vs = V::of(s.state().vs...);
        vd = V::of(s.state().vd...);
        id = V::of(s.state().id...);
        ig = V::of(s.state().ig...);
        filter.load(s.getOutputFilter()...);
    }

    template <typename... S>
    void store(S&... s) const
    {
        scatter(vg, [](auto& stage, double value) { stage.state().vg = value; }, s...);
        scatter(vs, [](auto& stage, double value) { stage.state().vs = value; }, s...);
        scatter(vd, [](auto& stage, double value) { stage.state().vd = value; }, s...);
        scatter(id, [](auto& stage, double value) { stage.state().id = value; }, s...);
        scatter(ig, [](auto& stage, double value) { stage.state().ig = value; }, s...);
        filter.store(s.getOutputFilter()...);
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
    V lowLimit = V::all(-JFETStageBase::nodeVoltageLimit), highLimit = V::all(JFETStageBase::nodeVoltageLimit);
    HighPassLanes<V> filter;

    template <typename... S>
    explicit SourceFollowerLanes(S&... s)
        : transfer(s.getTransferTable()...), loadCompensation(V::of(s.getLoadCompensation()...))
    {
        filter.load(s.getOutputFilter()...);
    }

    template <typename... S>
    void store(S&... s) const
    {
        filter.store(s.getOutputFilter()...);
    }

    TARVEX_LANE_INLINE V process(V vin)
    {
        const V input = clampLanes(vin, lowLimit, highLimit);
        return filter.process(transfer.valueAt(input)) * loadCompensation;
    }
};

// The tone stack's running cascade, one per lane; all lanes' cascades have the same
// section orders (sameShape).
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

    template <typename... T>
    explicit CascadeLanes(T&... stacks) : count(firstOf(stacks...).getNumSections())
    {
        for (int i = 0; i < count; ++i)
        {
            Section& s = sections[i];
            s.order = firstOf(stacks...).getSection(i).order;
            s.b0 = V::of(stacks.getSection(i).digitalNumerator.getData()[0]...);
            s.b1 = V::of(stacks.getSection(i).digitalNumerator.getData()[1]...);
            s.a1 = V::of(stacks.getSection(i).digitalDenominator.getData()[1]...);
            s.b2 = s.order == 2 ? V::of(stacks.getSection(i).digitalNumerator.getData()[2]...) : V::all(0.0);
            s.a2 = s.order == 2 ? V::of(stacks.getSection(i).digitalDenominator.getData()[2]...) : V::all(0.0);
            s.x1 = V::of(stacks.getSection(i).inputHistory[1]...);
            s.x2 = V::of(stacks.getSection(i).inputHistory[2]...);
            s.y1 = V::of(stacks.getSection(i).outputHistory[1]...);
            s.y2 = V::of(stacks.getSection(i).outputHistory[2]...);
        }
    }

    template <typename... T>
    void store(T&... stacks) const
    {
        for (int i = 0; i < count; ++i)
        {
            const Section& s = sections[i];
            scatter(s.x1, [i](auto& t, double value) { t.getSection(i).inputHistory[1] = value; }, stacks...);
            scatter(s.x2, [i](auto& t, double value) { t.getSection(i).inputHistory[2] = value; }, stacks...);
            scatter(s.y1, [i](auto& t, double value) { t.getSection(i).outputHistory[1] = value; }, stacks...);
            scatter(s.y2, [i](auto& t, double value) { t.getSection(i).outputHistory[2] = value; }, stacks...);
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

// The chains of one or two preamps with each one's four gain stages paired into two
// vectors: stages 1 and 3 of every preamp in one, 2 and 4 in the other, skewed two samples
// apart (TarvexLanePair::monoSkew). V holds a pair of stages per preamp: the low half
// the first stage of each preamp, in preamp order, the high half the second. Each vector
// takes its inputs from the other's outputs of two steps before, so the paths between
// lanes span four steps and no lane's recurrence waits on a partner's. The networks in
// front of stages 2 and 4, both third order, pair the same way; the other two networks,
// the tone stack and the source follower run in V's halves, one lane per preamp. Every
// section performs its scalar operations in their scalar order.
template <typename V>
struct SkewedChainLanes
{
    using H = typename V::Half;
    static constexpr int preamps = H::width;
    static_assert(V::width == 2 * preamps, "a pair of stages per preamp");

    Tarvex::GainSmoother* smoothers[preamps];
    TarvexInterstage34* networks34[preamps];
    FilterLanes<H, 1> inputNetwork;
    FilterLanes<H, 2> network23;
    FilterLanes<V, 3> networks24; // Gain networks | networks 3-4
    BypassedStageLanes<V> stages13;
    BypassedStageLanes<V> stages24;
    CascadeLanes<H> toneStack;
    SourceFollowerLanes<H> stage5;

    template <typename... S>
    explicit SkewedChainLanes(S... s)
        : smoothers{ &s.gainSmoother... }, networks34{ &s.network34... }, stages13(s.stage1..., s.stage3...),
          stages24(s.stage2..., s.stage4...), toneStack(s.toneStack...), stage5(s.stage5...)
    {
        static_assert(sizeof...(S) == preamps, "one preamp per lane of a half");
        inputNetwork.load(s.inputNetwork...);
        network23.load(s.network23...);
        networks24.load(s.gainSmoother.getFilter()..., s.network34...);
    }

    template <typename... S>
    void store(S... s) const
    {
        inputNetwork.store(s.inputNetwork...);
        network23.store(s.network23...);
        networks24.store(s.gainSmoother.getFilter()..., s.network34...);
        stages13.store(s.stage1..., s.stage3...);
        stages24.store(s.stage2..., s.stage4...);
        toneStack.store(s.toneStack...);
        stage5.store(s.stage5...);
    }

    // Every glide advances every sample, as each preamp's own smoother does.
    TARVEX_LANE_INLINE void advanceGlides() { advanceGlides(std::make_index_sequence<preamps>()); }

    template <std::size_t... p>
    TARVEX_LANE_INLINE void advanceGlides(std::index_sequence<p...> each)
    {
        // Not ||: every smoother advances.
        if ((smoothers[p]->advance() | ...))
            reloadGainNetworks(each);
    }

    template <std::size_t... p>
    void reloadGainNetworks(std::index_sequence<p...>)
    {
        networks24.loadCoefficients(smoothers[p]->getFilter()..., *networks34[p]...);
    }

    // Step i. Before it odd[j] holds the outputs of stages 1 and 3 for samples i - 1 - j and
    // i - 5 - j, even[j] those of stages 2 and 4 for samples i - 3 - j and i - 7 - j, tone
    // the tone stack's for sample i - 8; x is sample i. Returns the output for sample i - 8.
    // The last step before store() keeps every history (CascadeLanes::process).
    template <bool last>
    TARVEX_LANE_INLINE H step(H x, V (&odd)[2], V (&even)[2], H& tone)
    {
        const H y = stage5.process(tone);
        tone = toneStack.template process<last>(even[0].high());
        advanceGlides();
        const V nextEven = stages24.template process<last>(networks24.process(odd[1]));
        const H into1 = inputNetwork.process(x);
        const H into3 = network23.process(even[1].low());
        const V nextOdd = stages13.template process<last>(V::join(into1, into3));
        odd[1] = odd[0];
        odd[0] = nextOdd;
        even[1] = even[0];
        even[0] = nextEven;
        return y;
    }
};

// Steps begin … end - 1 of the preamps' skewed blocks side by side, each as
// TarvexLanePair::runMonoSteps runs it: preamp p takes in[p] and pending[p] and gives out[p].
template <typename V, std::size_t... p>
void runSkewedSteps(std::index_sequence<p...>, Tarvex* const* preamps, const double* const* in, double* const* out,
                    int begin, int end, TarvexLanePair::MonoPending* pending)
{
    using H = typename V::Half;
    constexpr int n = sizeof...(p);
    constexpr int depth = TarvexLanePair::monoDepth;
    static_assert(TarvexLanePair::monoSkew[0] == 0 && TarvexLanePair::monoSkew[1] == 2
                      && TarvexLanePair::monoSkew[2] == 4 && TarvexLanePair::monoSkew[3] == 6
                      && TarvexLanePair::monoSkew[4] == 7 && TarvexLanePair::monoSkew[5] == depth,
                  "the kernel's lanes are laid out for these skews");

    SkewedChainLanes<V> chain(preamps[p]->getSections()...);
    V odd[2], even[2];
    for (int j = 0; j < 2; ++j)
    {
        odd[j] = V::of(pending[p][0][j]..., pending[p][2][j]...);
        even[j] = V::of(pending[p][1][j]..., pending[p][3][j]...);
    }
    H tone = H::of(pending[p][4][0]...);
    const auto output = [&](int i, H y) {
        double lanes[n];
        y.storeTo(lanes);
        ((out[p][i] = lanes[p]), ...);
    };
    for (int i = begin; i < end - 1; ++i)
        output(i - depth, chain.template step<false>(H::of(in[p][i]...), odd, even, tone));
    if (begin < end)
        output(end - 1 - depth, chain.template step<true>(H::of(in[p][end - 1]...), odd, even, tone));

    for (int j = 0; j < 2; ++j)
    {
        double oddLanes[2 * n], evenLanes[2 * n];
        odd[j].storeTo(oddLanes);
        even[j].storeTo(evenLanes);
        ((pending[p][0][j] = oddLanes[p], pending[p][2][j] = oddLanes[n + p], pending[p][1][j] = evenLanes[p],
          pending[p][3][j] = evenLanes[n + p]),
         ...);
    }
    double toneLanes[n];
    tone.storeTo(toneLanes);
    ((pending[p][4][0] = toneLanes[p]), ...);
    chain.store(preamps[p]->getSections()...);
}

template <typename V>
void runSkewedSteps(Tarvex* const* preamps, const double* const* in, double* const* out, int begin, int end,
                    TarvexLanePair::MonoPending* pending)
{
    runSkewedSteps<V>(std::make_index_sequence<V::Half::width>(), preamps, in, out, begin, end, pending);
}

} // namespace
} // namespace tarvex
