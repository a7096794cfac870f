/*
 * Finds every root of a real polynomial. Vanishing low coefficients are first split off as roots
 * at 0. Laguerre iteration then finds one root at a time, and each real root or conjugate pair is
 * divided out of a working copy. The last linear or quadratic factor is solved in closed form.
 * evaluate and value run Horner's scheme, the two deflate helpers do synthetic division and drop
 * the remainder, and one iteration budget bounds the whole search.
 */
#include "dsp/filters/PolynomialRoots.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace tarvex {

namespace {

using Complex = std::complex<double>;

// Restart points only need to break symmetry; a fixed-seed generator keeps the
// result reproducible and the function free of shared state.
struct RestartSource
{
    // A fixed start state, so every call draws the same restart sequence.
    uint32_t state = 0x9e3779b9u;

    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto [−1, 1]: state 0 gives −1 and the largest state gives 1.
        return static_cast<double>(state) / 4294967295.0 * 2.0 - 1.0;
    }
};

struct Evaluation
{
    Complex p, dp, d2p;
};

// Horner's scheme with two derivative accumulators. d2p gathers half the second derivative, so it
// is doubled on return; for z² at z = 3 this gives (9, 6, 2).
inline Evaluation evaluate(const double* a, int m, Complex z)
{
    Complex p = a[m], dp = 0.0, d2p = 0.0;
    for (int k = m - 1; k >= 0; --k)
    {
        d2p = d2p * z + dp;
        dp = dp * z + p;
        p = p * z + a[k];
    }
    return {p, dp, 2.0 * d2p};
}

inline Complex value(const double* a, int m, Complex z)
{
    Complex p = a[m];
    for (int k = m - 1; k >= 0; --k)
        p = p * z + a[k];
    return p;
}

// a(s) / (s − x), in place; degree drops by one.
inline void deflateReal(double* a, int m, double x)
{
    // Synthetic division from the top; the final carry is the remainder and is dropped. Dividing
    // s² − 3s + 2 by s − 1 leaves −2 + s.
    double carry = a[m];
    for (int k = m - 1; k >= 0; --k)
    {
        const double next = a[k] + x * carry;
        a[k] = carry;
        carry = next;
    }
    a[m] = 0.0;
}

// a(s) / (s² + q1·s + q0), in place; degree drops by two.
inline void deflateQuadratic(double* a, int m, double q1, double q0)
{
    double b[2] = {0.0, 0.0}; // the two quotient coefficients above the current one
    double quotient[64];
    std::vector<double> big;
    double* q = quotient;
    if (m > 64)
    {
        big.resize(static_cast<size_t>(m));
        q = big.data();
    }
    // Each quotient coefficient follows from the two found above it; what is left in the low terms
    // is the remainder, which is discarded.
    for (int k = m - 2; k >= 0; --k)
    {
        const double c = a[k + 2] - q1 * b[0] - q0 * b[1];
        q[k] = c;
        b[1] = b[0];
        b[0] = c;
    }
    for (int k = 0; k <= m; ++k)
        a[k] = k <= m - 2 ? q[k] : 0.0;
}

} // namespace

bool polynomialRoots(const double* coefficients, double* roots, int degree, int* numRoots)
{
    int unused = 0;
    // The count goes through this reference, so a caller sees how many roots were written even
    // when the budget runs out.
    int& written = numRoots != nullptr ? *numRoots : unused;
    written = 0;

    int high = degree;
    // Dropping vanishing leading coefficients lowers the effective degree; a constant or all-zero
    // polynomial succeeds with no roots written.
    while (high > 0 && coefficients[high] == 0.0)
        --high;
    if (high <= 0)
        return true;

    int low = 0;
    // Each vanishing low coefficient is a factor s, recorded as a root at 0 and removed by
    // starting the copy higher.
    while (low < high && coefficients[low] == 0.0)
    {
        roots[2 * written] = 0.0;
        roots[2 * written + 1] = 0.0;
        ++written;
        ++low;
    }

    int m = high - low;
    // Holds degree up to 32 on the stack (33 coefficients); larger degrees use the vector.
    double local[33];
    std::vector<double> big;
    double* a = local;
    if (m > 32)
    {
        big.resize(static_cast<size_t>(m + 1));
        a = big.data();
    }
    for (int k = 0; k <= m; ++k)
        a[k] = coefficients[low + k];

    RestartSource restarts;
    const long budget = 1000L * degree;
    long iterations = 0;

    while (m >= 3)
    {
        Complex z = 0.0;
        double t = 5.960464477539062e-14;
        int count = 0;
        // An iterate outside this radius counts as diverging and triggers a restart.
        const double bound = 2.0 * (1.0 + std::abs(a[0]) / std::abs(a[m]));

        for (;;)
        {
            if (iterations >= budget)
                return false;

            const Evaluation e = evaluate(a, m, z);
            const Complex nudged((1.0 + t) * z.real(), z.imag());
            // Stops when nudging z's real part by the relative step t changes p by at least |p|,
            // so p is no larger than that perturbation. t grows with each step, so the test
            // loosens over time. At z = 0 the nudge is zero, and only p = 0 stops there.
            if (std::abs(value(a, m, nudged) - e.p) >= std::abs(e.p))
                break;

            const double md = m;
            const Complex root = std::sqrt((md - 1.0) * ((md - 1.0) * e.dp * e.dp - md * e.p * e.d2p));
            const Complex plus = e.dp + root;
            const Complex minus = e.dp - root;
            // Laguerre's step divides by the larger-magnitude candidate, which keeps the step
            // short.
            const Complex denominator = std::abs(plus) >= std::abs(minus) ? plus : minus;

            bool restart = denominator == Complex(0.0);
            if (!restart)
            {
                z -= md * e.p / denominator;
                t *= 1.4142135;
                ++count;
                ++iterations;
                // The negated comparison also restarts on a NaN iterate.
                restart = !(std::abs(z) <= bound) || count >= 1000;
            }
            else
                ++iterations;

            if (restart)
            {
                z = restarts.next();
                t = 5.960464477539062e-14;
                count = 0;
            }
        }

        const double x = z.real();
        const double y = z.imag();
        // An imaginary part that is small beside the real part, measured against the final t,
        // makes the root real, with an exact 0 imaginary part.
        if (y * y <= std::sqrt(t) * t * x * x)
        {
            roots[2 * written] = x;
            roots[2 * written + 1] = 0.0;
            ++written;
            deflateReal(a, m, x);
            m -= 1;
        }
        else
        {
            roots[2 * written] = x;
            roots[2 * written + 1] = y;
            roots[2 * written + 2] = x;
            roots[2 * written + 3] = -y;
            written += 2;
            // (s − z)(s − z̄) = s² − 2x·s + (x² + y²), so the whole conjugate pair leaves the copy
            // at once.
            deflateQuadratic(a, m, -2.0 * x, x * x + y * y);
            m -= 2;
        }
    }

    if (m == 1)
    {
        roots[2 * written] = -a[0] / a[1];
        roots[2 * written + 1] = 0.0;
        ++written;
    }
    else if (m == 2)
    {
        // Closed form for the last quadratic: for 2 − 3s + s², d = 1 and the roots are 2 and 1.
        const double d = a[1] * a[1] - 4.0 * a[2] * a[0];
        if (d >= 0.0)
        {
            const double r = std::sqrt(d);
            roots[2 * written] = (r - a[1]) / (2.0 * a[2]);
            roots[2 * written + 1] = 0.0;
            roots[2 * written + 2] = -(r + a[1]) / (2.0 * a[2]);
            roots[2 * written + 3] = 0.0;
        }
        else
        {
            const double re = -a[1] / (2.0 * a[2]);
            const double im = std::sqrt(-d) / (2.0 * a[2]);
            roots[2 * written] = re;
            roots[2 * written + 1] = -im;
            roots[2 * written + 2] = re;
            roots[2 * written + 3] = im;
        }
        written += 2;
    }
    return true;
}

} // namespace tarvex
