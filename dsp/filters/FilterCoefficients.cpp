/*
 * Formats a filter's analog and digital coefficient sets as text fractions for inspection, the
 * numerator over a dash row over the denominator.
 */
#include "dsp/filters/FilterCoefficients.h"

#include <string>

namespace tarvex {

namespace {

enum class Variable
{
    z,
    s
};

// Joins terms in ascending power. For order 2 in s they read c0, c1*s, c2*s^2; in z they read c0,
// c1*z^-1, c2*z^-2.
template <typename T>
String polynomialText(const HeapBlock<T>& coefficients, int order, Variable variable)
{
    String text;
    for (int k = 0; k <= order; ++k)
    {
        String term(static_cast<double>(coefficients[k]), "%f");
        if (k >= 1)
        {
            if (variable == Variable::z)
                term = term + "*z^-" + String(static_cast<int32_t>(k), "%d");
            else if (k == 1)
                term = term + "*s";
            else
                term = term + "*s^" + String(static_cast<int32_t>(k), "%d");
        }
        // Every term after the first is joined with " + ", whatever its sign.
        text = k == 0 ? term : text + " + " + term;
    }
    return text;
}

// A count of zero or less gives an empty string.
String repeated(char c, int64_t count)
{
    return String(std::string(static_cast<size_t>(count > 0 ? count : 0), c));
}

// numerator over a dash row over denominator, the dash row carrying the prefix.
String fractionText(const char* prefix, const String& numerator, const String& denominator, const String& suffix)
{
    const String title(prefix);
    // The numerator and denominator are indented by the prefix's width so that they start where
    // the dash row does. The dash row is as wide as the longer polynomial.
    const String indent = repeated(' ', title.length());
    const int64_t width = numerator.length() > denominator.length() ? numerator.length() : denominator.length();
    return String("\n") + indent + numerator + "\n" + title + repeated('-', width) + suffix + "\n" + indent + denominator + "\n";
}

} // namespace

template <typename T>
String TFilterCoefficients<T>::toDigitalString() const
{
    return fractionText("Digital Filter TF = ",
                        polynomialText(digitalNumerator, order, Variable::z),
                        polynomialText(digitalDenominator, order, Variable::z),
                        String(""));
}

template <typename T>
String TFilterCoefficients<T>::toAnalogString(const String& gainText) const
{
    // The gain text follows the dash row after " Gain = ".
    return fractionText("Analog Filter TF = ",
                        polynomialText(analogNumerator, order, Variable::s),
                        polynomialText(analogDenominator, order, Variable::s),
                        String(" Gain = ") + gainText);
}

// Only the double instantiation is emitted, so other files can use these member definitions only
// with T = double.
template class TFilterCoefficients<double>;

} // namespace tarvex
