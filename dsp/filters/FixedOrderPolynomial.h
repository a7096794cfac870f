#pragma once

namespace tarvex {

// A polynomial of fixed order N: N + 1 coefficients in ascending powers.
template <typename T, int N>
class FixedOrderPolynomial
{
public:
    static_assert(N >= 0, "a polynomial has a non-negative order");
    static constexpr int order = N;

    virtual ~FixedOrderPolynomial() = default;

    T& operator[](int k) { return coefficients[k]; }
    const T& operator[](int k) const { return coefficients[k]; }
    T* data() { return coefficients; }
    const T* data() const { return coefficients; }

    T coefficients[N + 1] = {};
};

} // namespace tarvex
