/*
 * Turns the roots of an analog transfer function into a cascade of first- and second-order
 * sections. findSortedRoots solves a polynomial and sorts its roots by magnitude.
 * assignZerosToPoles gives each zero a pole, keeping conjugate pairs together where it can.
 * planSections groups poles by conjugacy, or by a shared conjugate zero pair, and expands each
 * group into real polynomials. distributeGain then normalises the built sections' numerators and
 * scales them so that the cascade's leading-coefficient ratio matches the whole filter's.
 */
#include "dsp/filters/CascadeDesign.h"

#include "dsp/filters/PolynomialRoots.h"

#include <cmath>

namespace tarvex {
namespace cascade {

// Conjugates are matched by exact equality with a neighbour, the next entry first. A real root, or
// a complex one without an adjacent exact conjugate, gets -1.
int Roots::partner(int i) const
{
    if (!isComplex(i))
        return -1;
    const std::complex<double> conjugate = std::conj(value[i]);
    if (i + 1 < count && value[i + 1] == conjugate)
        return i + 1;
    if (i > 0 && value[i - 1] == conjugate)
        return i - 1;
    return -1;
}

bool findSortedRoots(const double* coefficients, int degree, RootOrder order, Roots& roots)
{
    // Reset before the degree check, so a refused degree leaves an empty set. Found roots are kept
    // even when the solver reports it is not complete.
    roots.count = 0;
    if (degree > maxOrder)
        return false;
    double interleaved[2 * maxOrder] = {};
    int found = 0;
    const bool complete = polynomialRoots(coefficients, interleaved, degree, &found);
    for (int i = 0; i < found; ++i)
        roots.value[i] = {interleaved[2 * i], interleaved[2 * i + 1]};
    roots.count = found;

    const bool descending = order == RootOrder::descendingMagnitude;
    // A bubble sort by magnitude: e.g. magnitudes 2, 0.5, 1 become 0.5, 1, 2 when ascending.
    // Swapping only on strict inequality keeps it stable, so a conjugate pair that is adjacent in
    // the solver's output stays adjacent for partner().
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        for (int i = 0; i + 1 < roots.count; ++i)
        {
            const double a = std::abs(roots.value[i]);
            const double b = std::abs(roots.value[i + 1]);
            if (descending ? a < b : a > b)
            {
                std::swap(roots.value[i], roots.value[i + 1]);
                swapped = true;
            }
        }
    }
    return complete;
}

namespace {

struct Pairing
{
    const Roots& zeros;
    const Roots& poles;
    int* assignment;
    bool taken[maxOrder] = {};

    // Lowest-index pole that is free, not except, and of the wanted kind unless anyKind. With
    // sorted roots this is the first free pole in magnitude order.
    int firstUntakenPole(bool wantComplex, bool anyKind, int except = -1) const
    {
        for (int j = 0; j < poles.count; ++j)
            if (!taken[j] && j != except && (anyKind || poles.isComplex(j) == wantComplex))
                return j;
        return -1;
    }

    void assign(int zero, int pole)
    {
        assignment[zero] = pole;
        taken[pole] = true;
    }

    // Assigns a complex zero and its conjugate to pole p and p's partner (or the next untaken pole).
    void assignPair(int zero, int pole)
    {
        // The conjugate zero goes to the pole's conjugate when that is free, otherwise to any free
        // pole but this one. Without a second pole or a conjugate zero, only the first zero is
        // assigned.
        int other = poles.partner(pole);
        if (other < 0 || taken[other])
            other = firstUntakenPole(false, true, pole);
        assign(zero, pole);
        const int conjugate = zeros.partner(zero);
        if (conjugate >= 0 && other >= 0)
            assign(conjugate, other);
    }
};

} // namespace

// Leaves assignment[i] as the pole index for zero i, or -1; each pole takes at most one zero.
// Zeros are visited in order against the first free pole.
void assignZerosToPoles(const Roots& zeros, const Roots& poles, int* assignment)
{
    for (int i = 0; i < zeros.count; ++i)
        assignment[i] = -1;
    Pairing pairing{zeros, poles, assignment};

    for (int i = 0; i < zeros.count; ++i)
    {
        if (assignment[i] >= 0)
            continue;
        const int p = pairing.firstUntakenPole(false, true);
        if (p < 0)
            break;

        const bool complexZero = zeros.isComplex(i);
        const bool complexPole = poles.isComplex(p);
        if (complexZero && complexPole)
            pairing.assignPair(i, p);
        else if (complexZero)
        {
            // Complex zero, real pole: the conjugate pair goes to two real poles if a second is
            // free, otherwise to the first free complex pole pair, leaving p free.
            const int otherReal = pairing.firstUntakenPole(false, false, p);
            const int conjugate = zeros.partner(i);
            if (otherReal >= 0 && conjugate >= 0)
            {
                pairing.assign(i, p);
                pairing.assign(conjugate, otherReal);
            }
            else
            {
                const int complexPair = pairing.firstUntakenPole(true, false);
                if (complexPair >= 0)
                    pairing.assignPair(i, complexPair);
            }
        }
        else if (complexPole)
        {
            // Real zero, complex pole: the pole pair takes two real zeros at once. E.g. zeros
            // {real, real} and poles {p, conj p} send zero 0 to p and zero 1 to conj p. With no
            // second real zero, zero i waits for the leftover pass.
            int otherReal = -1;
            for (int k = 0; k < zeros.count && otherReal < 0; ++k)
                if (k != i && assignment[k] < 0 && !zeros.isComplex(k))
                    otherReal = k;
            if (otherReal >= 0)
            {
                pairing.assign(i, p);
                const int conjugate = poles.partner(p);
                if (conjugate >= 0)
                    pairing.assign(otherReal, conjugate);
            }
        }
        else
            pairing.assign(i, p);
    }

    // Leftovers take the first free poles; a complex pair takes two together.
    for (int i = 0; i < zeros.count; ++i)
    {
        if (assignment[i] >= 0)
            continue;
        const int p = pairing.firstUntakenPole(false, true);
        if (p < 0)
            break;
        if (zeros.isComplex(i))
        {
            const int other = pairing.firstUntakenPole(false, true, p);
            const int conjugate = zeros.partner(i);
            // A complex zero is left at -1 rather than split when its conjugate is already placed
            // or no second pole is free.
            if (other < 0 || conjugate < 0 || assignment[conjugate] >= 0)
                continue;
            pairing.assign(i, p);
            pairing.assign(conjugate, other);
        }
        else
            pairing.assign(i, p);
    }
}

namespace {

// (s − r1)(s − r2) for a conjugate pair or two real roots.
void quadratic(std::complex<double> r1, std::complex<double> r2, double* out)
{
    // (s − r1)(s − r2) = s² − (r1 + r2)s + r1·r2 in ascending powers. Only real parts are kept,
    // since they carry the whole value for a conjugate pair or two real roots. E.g. r = −1 ± 2i
    // gives {5, 2, 1}.
    out[0] = (r1 * r2).real();
    out[1] = -(r1 + r2).real();
    out[2] = 1.0;
}

void linear(std::complex<double> r, double* out)
{
    // s − r, with the s² slot zeroed so every section reads as three coefficients.
    out[0] = -r.real();
    out[1] = 1.0;
    out[2] = 0.0;
}

} // namespace

void planSections(const Roots& zeros, const Roots& poles, const int* assignment, CascadePlan& plan)
{
    // Inverse of assignment: the zero placed on each pole, or -1.
    int zeroOfPole[maxOrder];
    for (int j = 0; j < poles.count; ++j)
        zeroOfPole[j] = -1;
    for (int i = 0; i < zeros.count; ++i)
        if (assignment[i] >= 0)
            zeroOfPole[assignment[i]] = i;

    bool built[maxOrder] = {};
    plan.count = 0;
    for (int j = 0; j < poles.count; ++j)
    {
        if (built[j])
            continue;

        // A complex pole pairs with its conjugate. A pole whose zero is complex joins the pole
        // holding that zero's conjugate, so the two conjugate zeros share one real quadratic
        // numerator.
        int second = poles.partner(j);
        if (second < 0 && zeroOfPole[j] >= 0 && zeros.isComplex(zeroOfPole[j]))
        {
            const int conjugate = zeros.partner(zeroOfPole[j]);
            if (conjugate >= 0 && assignment[conjugate] >= 0 && !built[assignment[conjugate]])
                second = assignment[conjugate];
        }

        SectionPlan& section = plan.sections[plan.count++];
        built[j] = true;
        if (second >= 0)
        {
            built[second] = true;
            section.order = 2;
            quadratic(poles.value[j], poles.value[second], section.denominator);
            const int z1 = zeroOfPole[j];
            const int z2 = zeroOfPole[second];
            // Two zeros give a quadratic numerator, one gives a linear numerator, and none gives
            // the constant 1.
            if (z1 >= 0 && z2 >= 0)
                quadratic(zeros.value[z1], zeros.value[z2], section.numerator);
            else if (z1 >= 0 || z2 >= 0)
                linear(zeros.value[z1 >= 0 ? z1 : z2], section.numerator);
            else
            {
                section.numerator[0] = 1.0;
                section.numerator[1] = section.numerator[2] = 0.0;
            }
        }
        else
        {
            section.order = 1;
            linear(poles.value[j], section.denominator);
            section.denominator[2] = 0.0;
            if (zeroOfPole[j] >= 0)
                linear(zeros.value[zeroOfPole[j]], section.numerator);
            else
            {
                section.numerator[0] = 1.0;
                section.numerator[1] = section.numerator[2] = 0.0;
            }
        }
    }
}

namespace {

// Index of the highest non-zero coefficient, 0 when all are zero; e.g. {1, 2, 0} at order 2 gives
// 1.
int degreeOf(const double* p, int order)
{
    int d = order;
    while (d > 0 && p[d] == 0.0)
        --d;
    return d;
}

double highestNonZero(const TBaseFilter<double>& section)
{
    // Leading non-zero numerator coefficient, looking at most two places below the section's
    // order.
    for (int k = section.order; k >= 0 && k >= section.order - 2; --k)
        if (section.analogNumerator[k] != 0.0)
            return section.analogNumerator[k];
    return 0.0;
}

} // namespace

void distributeGain(TBaseFilter<double>* const* sections, int count,
                    const double* denominator, const double* numerator, int order)
{
    double A = 1.0;
    double Bn = 1.0;
    // Each numerator is first divided by its section's gain when that is finite and non-zero. A
    // and Bn gather the products of the leading denominator and normalised numerator coefficients.
    for (int i = 0; i < count; ++i)
    {
        TBaseFilter<double>& section = *sections[i];
        const double g = section.gain();
        if (std::isfinite(g) && g != 0.0)
            for (int k = 0; k <= section.order; ++k)
                section.analogNumerator[k] /= g;
        A *= section.analogDenominator[section.order];
        Bn *= highestNonZero(section);
    }

    const double E = numerator[degreeOf(numerator, order)];
    const int D = degreeOf(denominator, order);
    const double H = denominator[D];
    // On these early returns the sections keep only the gain division.
    if (count == 0 || D == 0 || Bn == 0.0 || H == 0.0)
        return;

    // f = ((E/Bn)/(H/A))^(1/D); a negative ratio has no real D-th root for even
    // D, so its sign goes to the first section and f shares the magnitude.
    const double ratio = (E / Bn) / (H / A);
    // Scaling section i by f^order scales the cascade by f^D when the orders sum to D, giving
    // Bn·ratio/A = E/H. E.g. D = 4 with two biquads and ratio 16: f = 2, each numerator ×4,
    // product ×16.
    const double f = std::pow(std::fabs(ratio), 1.0 / D);
    for (int i = 0; i < count; ++i)
    {
        TBaseFilter<double>& section = *sections[i];
        double scale = std::pow(f, section.order);
        if (i == 0 && ratio < 0.0)
            scale = -scale;
        for (int k = 0; k <= section.order; ++k)
            section.analogNumerator[k] *= scale;
    }
}

} // namespace cascade
} // namespace tarvex
