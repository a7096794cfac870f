#include "dsp/filters/BilinearTransform.h"

namespace tarvex {

namespace {

// Coefficient of z^−j in (1 − z⁻¹)^k·(1 + z⁻¹)^(n − k), by the binomial
// convolution; needs no work array, so any order runs without allocating.
inline double binomial(int n, int k)
{
    if (k < 0 || k > n)
        return 0.0;
    double r = 1.0;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

inline double mixingCoefficient(int n, int k, int j)
{
    double sum = 0.0;
    for (int i = 0; i <= k && i <= j; ++i)
    {
        const double term = binomial(k, i) * binomial(n - k, j - i);
        sum += (i & 1) ? -term : term;
    }
    return sum;
}

// One routine for every order; instantiated per fixed order so that the loops
// and the binomial table fold into constants.
template <int FixedOrder>
inline void transform(const double* ad, const double* an, double* dd, double* dn, int runtimeOrder, double c)
{
    const int n = FixedOrder > 0 ? FixedOrder : runtimeOrder;

    double norm = 0.0;
    double cPower = 1.0;
    for (int k = 0; k <= n; ++k)
    {
        norm += ad[k] * cPower;
        cPower *= c;
    }
    // A denominator that vanishes at s = c has no digital counterpart: leave a silent filter.

    for (int j = 0; j <= n; ++j)
    {
        double den = 0.0;
        double num = 0.0;
        double ck = 1.0;
        for (int k = 0; k <= n; ++k)
        {
            const double m = mixingCoefficient(n, k, j);
            den += ad[k] * ck * m;
            num += an[k] * ck * m;
            ck *= c;
        }
        dd[j] = norm != 0.0 ? den / norm : 0.0;
        dn[j] = norm != 0.0 ? num / norm : 0.0;
    }
    // Exactly 1, not 1 ± rounding.
    dd[0] = 1.0;
}

} // namespace

void bilinearTransform(const double* analogDenominator, const double* analogNumerator,
                       double* digitalDenominator, double* digitalNumerator,
                       int order, float sampleRate)
{
    const double c = static_cast<double>(2.0f * sampleRate);
    const double* ad = analogDenominator;
    const double* an = analogNumerator;
    double* dd = digitalDenominator;
    double* dn = digitalNumerator;

    switch (order)
    {
        case 1: transform<1>(ad, an, dd, dn, order, c); break;
        case 2: transform<2>(ad, an, dd, dn, order, c); break;
        case 3: transform<3>(ad, an, dd, dn, order, c); break;
        case 4: transform<4>(ad, an, dd, dn, order, c); break;
        case 5: transform<5>(ad, an, dd, dn, order, c); break;
        case 6: transform<6>(ad, an, dd, dn, order, c); break;
        default:
            if (order > 6)
                transform<0>(ad, an, dd, dn, order, c);
            else if (order == 0)
            {
                dd[0] = 1.0;
                dn[0] = ad[0] != 0.0 ? an[0] / ad[0] : 0.0;
            }
            break;
    }
}

} // namespace tarvex
