#pragma once

#include "dsp/filters/BaseFilter.h"

#include <complex>

namespace tarvex {

// Design steps that turn one analog transfer function into a cascade of
// first- and second-order sections with the same response. Run on parameter
// changes (on the audio thread, once per refactorisation); allocation-free.
namespace cascade {

constexpr int maxOrder = 12;

// Roots of one polynomial, sorted by magnitude; conjugate pairs stay adjacent.
struct Roots
{
    int count = 0;
    std::complex<double> value[maxOrder];

    bool isComplex(int i) const { return value[i].imag() != 0.0; }
    // The conjugate partner of a complex root, or −1.
    int partner(int i) const;
};

enum class RootOrder : int
{
    ascendingMagnitude = 0,
    descendingMagnitude = 1
};

// One section of the plan: monic analog denominator from its poles, monic
// numerator from its zeros (1 without zeros), ascending powers.
struct SectionPlan
{
    int order = 0;
    double denominator[3] = {};
    double numerator[3] = {};
};

struct CascadePlan
{
    int count = 0;
    SectionPlan sections[maxOrder];
};

// Roots of the polynomial (vanishing high terms dropped), bubble-sorted by |r|.
// False when the root finder gave up; the roots found stay.
bool findSortedRoots(const double* coefficients, int degree, RootOrder order, Roots& roots);

// Zero-to-pole assignment (pairing method 1): assignment[zero] is a pole index
// or −1. Complex zeros go with complex pole pairs or with two real poles, real
// zeros with real poles or, two at a time, with a complex pole pair.
void assignZerosToPoles(const Roots& zeros, const Roots& poles, int* assignment);

// Sections pole by pole in sorted order: a complex pole pair, or two real poles
// sharing a complex zero pair, make a biquad; any other real pole a first-order section.
void planSections(const Roots& zeros, const Roots& poles, const int* assignment, CascadePlan& plan);

// Shares the gain of H(s) = numerator/denominator among sections that already
// hold their planned analog coefficients: each section is first normalised by
// its own gain(), then scaled by f^order so that the product of the sections
// has H's leading coefficient ratio.
void distributeGain(TBaseFilter<double>* const* sections, int count,
                    const double* denominator, const double* numerator, int order);

} // namespace cascade

} // namespace tarvex
