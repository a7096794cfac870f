#pragma once

namespace tarvex {

// Design step: all complex roots of a real polynomial (coefficients in
// ascending powers, `degree` + 1 of them), written to `roots` as interleaved
// (real, imaginary) pairs. Laguerre's method with deflation; roots at exactly
// 0 (vanishing low coefficients) come first, real roots have an imaginary part
// of exactly 0 and complex roots come as adjacent conjugate pairs.
//
// `roots` needs room for 2·degree doubles; `numRoots`, if given, receives the
// number of roots written (the degree left after dropping vanishing high
// coefficients). Returns false when the iteration budget (1000 per degree) ran
// out; the roots found until then stay written. Allocation-free up to degree 32.
bool polynomialRoots(const double* coefficients, double* roots, int degree, int* numRoots = nullptr);

} // namespace tarvex
