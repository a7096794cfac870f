#pragma once

#include "dsp/filters/BilinearFilter.h"
#include "dsp/filters/BilinearTransform.h"
#include "dsp/filters/BiquadraticFilter.h"
#include "dsp/filters/CascadeDesign.h"
#include "dsp/filters/CascadeStateHandover.h"
#include "dsp/filters/FixedOrderPolynomial.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <type_traits>

namespace tarvex {

// Runs a high-order parametric filter as a cascade of first- and second-order
// sections. Every new analog coefficient set is factorised into sections (on
// the audio thread, when the set is taken); when roots move far or pair up
// differently, the new cascade is cross-faded in from the old one, otherwise
// it takes over the old one's state and continues without a jump.
//
// Hand-over: the parameter thread writes a whole set into a slot of its own
// and publishes it by exchanging slot indices atomically; the audio thread
// takes the newest published set only when no fade is running, so a set
// submitted during a fade waits and is replaced by any newer one. Three slots
// make a submission never touch the slot being factorised.
template <typename T, typename F, int MaxSections = 6>
class FilterFactorizerWrapper
{
public:
    static_assert(std::is_same<T, double>::value, "the cascade sections run in double precision");
    static constexpr int filterOrder = F::order;
    static constexpr int numCoefficients = 2 * (filterOrder + 1);
    static_assert(filterOrder <= MaxSections && filterOrder <= cascade::maxOrder, "every pole fits into the cascade");

    struct Settings
    {
        int pairingMethod = 1; // the one pairing there is: zeros in magnitude order to the first free poles
        cascade::RootOrder rootOrder = cascade::RootOrder::ascendingMagnitude;
        int stateHandover = 0; // 0 inherit the running state, 1 start cleared, 2 inherit but restart cleared when a fade begins
        int fadeShape = 1;     // 0 never fades, 1 linear, 2 along f/(9 − 8f)
        double fadeThreshold = 1000.0; // rad/s of root-magnitude movement that calls for a fade
    };

    // Takes ownership of the filter and factorises its current coefficients.
    // Construction thread; allocates only here.
    FilterFactorizerWrapper(std::unique_ptr<F> wrappedFilter, const Settings& settings_)
        : filter(std::move(wrappedFilter)), settings(settings_)
    {
        std::fill(currentAssignment, currentAssignment + MaxSections, -1);
        std::fill(previousAssignment, previousAssignment + MaxSections, -1);
        const float fs = filter->getSampleRate();
        fadeLength = static_cast<int>(fs * 10.0f / 1000.0f);
        samplePeriod = 1.0f / fs;

        writeSlot(slots[activeSlot], filter->getAnalogDenominator(), filter->getAnalogNumerator(), fs);
        active = slots[activeSlot];
        factorise(false);
    }

    explicit FilterFactorizerWrapper(std::unique_ptr<F> wrappedFilter) : FilterFactorizerWrapper(std::move(wrappedFilter), Settings()) {}

    virtual ~FilterFactorizerWrapper() = default;

    // The parameter thread (one at a time): publishes a new set, the order-N
    // analog denominator followed by its numerator, designed at the filter's
    // current sample rate. Lock-free, no allocation.
    void submit(const T* coefficients)
    {
        submit(coefficients, coefficients + filterOrder + 1);
    }

    void submit(const T* denominator, const T* numerator)
    {
        writeSlot(slots[spareSlot], denominator, numerator, filter->getSampleRate());
        spareSlot = published.exchange(spareSlot | freshFlag, std::memory_order_acq_rel) & slotMask;
    }

    // Publishes the wrapped filter's own analog coefficients (after a parameter or rate change).
    void submitFilterCoefficients() { submit(filter->getAnalogDenominator(), filter->getAnalogNumerator()); }

    // Audio thread; no allocation. Refactorises at most once per fade.
    T processSample(T x)
    {
        if (!fading && (published.load(std::memory_order_relaxed) & freshFlag) != 0)
            takePublishedSet();

        if (!fading)
            return runCascade(current, numCurrent, x);

        if (settings.stateHandover == 2 && fadePosition == 0.0)
            resetSections(current, numCurrent);
        const T e = runCascade(current, numCurrent, x);
        const T d = runCascade(previous, numPrevious, x);
        const double f = fadePosition;
        const double g = settings.fadeShape == 2 ? f / (9.0 - 8.0 * f) : f;
        fadePosition = std::min(1.0, f + 1.0 / std::max(1, fadeLength));
        if (fadePosition >= 1.0)
        {
            fading = false;
            fadePosition = 0.0;
        }
        return d * (1.0 - g) + e * g;
    }

    // Audio thread, while isSteady(): one sample of the running cascade, taking no new set.
    T processSteadySample(T x) { return runCascade(current, numCurrent, x); }

    // Audio thread; `in` and `out` may be the same array.
    void processBlock(const T* in, T* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = processSample(in[i]);
    }

    // Host thread, while not processing. Keeps the fade's duration; each
    // rescaling truncates (single precision, left to right). The owner sets
    // the filter's rate and submits its coefficients to redesign the sections.
    void setSampleRate(float sampleRate)
    {
        if (!(sampleRate > 0.0f))
            return;
        const float ms = static_cast<float>(fadeLength) * 1000.0f * samplePeriod;
        fadeLength = static_cast<int>(sampleRate * ms / 1000.0f);
        samplePeriod = 1.0f / sampleRate;
    }

    // Audio thread, or any thread while not processing: clears both cascades' histories.
    void reset()
    {
        resetSections(current, numCurrent);
        resetSections(previous, numPrevious);
    }

    F& getFilter() { return *filter; }
    const F& getFilter() const { return *filter; }

    int getFadeLength() const { return fadeLength; }
    bool isFading() const { return fading; }
    int getNumSections() const { return numCurrent; }
    const TBaseFilter<T>& getSection(int index) const { return *current[index]; }
    // Audio thread, for a caller that runs the sections itself while isSteady().
    TBaseFilter<T>& getSection(int index) { return *current[index]; }
    // Audio thread: no fade runs and no new set waits, so the next samples only run `current`.
    bool isSteady() const { return !fading && (published.load(std::memory_order_relaxed) & freshFlag) == 0; }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshFlag = 4;

    struct CoefficientSet
    {
        T denominator[filterOrder + 1] = {};
        T numerator[filterOrder + 1] = {};
        float sampleRate = 0.0f;

        bool operator==(const CoefficientSet& other) const
        {
            return sampleRate == other.sampleRate && std::equal(denominator, denominator + filterOrder + 1, other.denominator)
                && std::equal(numerator, numerator + filterOrder + 1, other.numerator);
        }
    };

    static void writeSlot(CoefficientSet& slot, const T* denominator, const T* numerator, float sampleRate)
    {
        std::copy(denominator, denominator + filterOrder + 1, slot.denominator);
        std::copy(numerator, numerator + filterOrder + 1, slot.numerator);
        slot.sampleRate = sampleRate;
    }

    // Every section comes from one of the two pools, so its order tells its type; the
    // qualified calls run the sections without a virtual call each.
    static T runCascade(TBaseFilter<T>* const* sections, int count, T x)
    {
        for (int i = 0; i < count; ++i)
        {
            if (sections[i]->order == 2)
                x = static_cast<TBiquadraticFilter<T>*>(sections[i])->TBiquadraticFilter<T>::processSample(x);
            else
                x = static_cast<TBilinearFilterExtended<T>*>(sections[i])->TBilinearFilterExtended<T>::processSample(x);
        }
        return x;
    }

    static void resetSections(TBaseFilter<T>* const* sections, int count)
    {
        for (int i = 0; i < count; ++i)
            sections[i]->resetState();
    }

    void takePublishedSet()
    {
        activeSlot = published.exchange(activeSlot, std::memory_order_acq_rel) & slotMask;
        if (slots[activeSlot] == active)
            return;
        active = slots[activeSlot];
        factorise(true);
    }

    bool inCurrent(const TBaseFilter<T>* section) const
    {
        for (int i = 0; i < numCurrent; ++i)
            if (current[i] == section)
                return true;
        return false;
    }

    template <typename Section, int Count>
    Section* takeFromPool(Section (&pool)[Count], bool (&claimed)[Count])
    {
        for (int i = 0; i < Count; ++i)
            if (!claimed[i] && !inCurrent(&pool[i]))
            {
                claimed[i] = true;
                return &pool[i];
            }
        return nullptr;
    }

    // Factorises `active` into sections taken from the pool outside `current`,
    // hands the running cascade's state over and decides about a fade.
    void factorise(bool mayFade)
    {
        std::copy(active.denominator, active.denominator + filterOrder + 1, workDenominator.data());
        std::copy(active.numerator, active.numerator + filterOrder + 1, workNumerator.data());

        cascade::Roots zeros, poles;
        cascade::findSortedRoots(workNumerator.data(), filterOrder, settings.rootOrder, zeros);
        cascade::findSortedRoots(workDenominator.data(), filterOrder, settings.rootOrder, poles);

        int assignment[cascade::maxOrder];
        cascade::assignZerosToPoles(zeros, poles, assignment);
        cascade::CascadePlan plan;
        cascade::planSections(zeros, poles, assignment, plan);

        bool claimedFirst[2 * MaxSections] = {};
        bool claimedSecond[MaxSections] = {};
        TBaseFilter<T>* fresh[MaxSections];
        int numFresh = 0;
        for (int i = 0; i < plan.count && numFresh < MaxSections; ++i)
        {
            const cascade::SectionPlan& p = plan.sections[i];
            TBaseFilter<T>* section = p.order == 2 ? static_cast<TBaseFilter<T>*>(takeFromPool(secondOrderSections, claimedSecond))
                                                   : static_cast<TBaseFilter<T>*>(takeFromPool(firstOrderSections, claimedFirst));
            if (section == nullptr)
                break;
            section->clear();
            section->resetState();
            for (int k = 0; k <= p.order; ++k)
            {
                section->analogDenominator[k] = p.denominator[k];
                section->analogNumerator[k] = p.numerator[k];
            }
            fresh[numFresh++] = section;
        }

        cascade::distributeGain(fresh, numFresh, active.denominator, active.numerator, filterOrder);
        for (int i = 0; i < numFresh; ++i)
            bilinearTransform(fresh[i]->analogDenominator.getData(), fresh[i]->analogNumerator.getData(),
                              fresh[i]->digitalDenominator.getData(), fresh[i]->digitalNumerator.getData(),
                              fresh[i]->order, active.sampleRate);

        if (settings.stateHandover != 1)
            handOverCascadeState(fresh, numFresh, current, numCurrent);

        double zeroMagnitudesNew[MaxSections] = {};
        double poleMagnitudesNew[MaxSections] = {};
        for (int i = 0; i < zeros.count && i < MaxSections; ++i)
            zeroMagnitudesNew[i] = std::abs(zeros.value[i]);
        for (int i = 0; i < poles.count && i < MaxSections; ++i)
            poleMagnitudesNew[i] = std::abs(poles.value[i]);

        double largestMove = 0.0;
        bool pairingChanged = false;
        for (int i = 0; i < MaxSections; ++i)
        {
            largestMove = std::max(largestMove, std::fabs(zeroMagnitudesNew[i] - zeroMagnitudes[i]));
            largestMove = std::max(largestMove, std::fabs(poleMagnitudesNew[i] - poleMagnitudes[i]));
            previousAssignment[i] = currentAssignment[i];
            currentAssignment[i] = i < zeros.count ? assignment[i] : -1;
            pairingChanged = pairingChanged || currentAssignment[i] != previousAssignment[i];
            zeroMagnitudes[i] = zeroMagnitudesNew[i];
            poleMagnitudes[i] = poleMagnitudesNew[i];
        }
        if (mayFade && settings.fadeShape != 0 && (largestMove >= settings.fadeThreshold || pairingChanged))
        {
            fading = true;
            fadePosition = 0.0;
        }

        for (int i = 0; i < numCurrent; ++i)
            previous[i] = current[i];
        numPrevious = numCurrent;
        for (int i = 0; i < numFresh; ++i)
            current[i] = fresh[i];
        numCurrent = numFresh;
    }

    std::unique_ptr<F> filter;
    const Settings settings;

    TBilinearFilterExtended<T> firstOrderSections[2 * MaxSections];
    TBiquadraticFilter<T> secondOrderSections[MaxSections];
    TBaseFilter<T>* current[MaxSections] = {};
    TBaseFilter<T>* previous[MaxSections] = {};
    int numCurrent = 0;
    int numPrevious = 0;

    FixedOrderPolynomial<T, filterOrder> workDenominator;
    FixedOrderPolynomial<T, filterOrder> workNumerator;

    double zeroMagnitudes[MaxSections] = {};
    double poleMagnitudes[MaxSections] = {};
    int currentAssignment[MaxSections];
    int previousAssignment[MaxSections];

    int fadeLength = 0;
    float samplePeriod = 0.0f;
    double fadePosition = 0.0;
    bool fading = false;

    // Three slots: the audio thread's (active), the published one and the
    // parameter thread's spare. `published` holds a slot index plus freshFlag
    // while the audio thread has not taken it yet.
    CoefficientSet slots[3];
    CoefficientSet active; // audio thread's copy of the set the cascade was made from
    int activeSlot = 0;                  // audio thread only
    std::atomic<int> published{1};       // shared
    int spareSlot = 2;                   // parameter thread only
};

} // namespace tarvex
