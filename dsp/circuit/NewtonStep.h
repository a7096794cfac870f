#pragma once

#include <cmath>

namespace tarvex {

// One Newton-Raphson update for three unknowns: solves J d = F by Cramer's rule.
// Returns false when J is singular or the update is not finite; the caller then keeps its
// last good iterate.
inline bool solveNewtonUpdate(const double j[3][3], const double f[3], double d[3]) noexcept
{
    const double det = j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1])
                     - j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0])
                     + j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);

    if (det == 0.0 || ! std::isfinite(det))
        return false;

    d[0] = (f[0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1])
          - j[0][1] * (f[1] * j[2][2] - j[1][2] * f[2])
          + j[0][2] * (f[1] * j[2][1] - j[1][1] * f[2])) / det;
    d[1] = (j[0][0] * (f[1] * j[2][2] - j[1][2] * f[2])
          - f[0] * (j[1][0] * j[2][2] - j[1][2] * j[2][0])
          + j[0][2] * (j[1][0] * f[2] - f[1] * j[2][0])) / det;
    d[2] = (j[0][0] * (j[1][1] * f[2] - f[1] * j[2][1])
          - j[0][1] * (j[1][0] * f[2] - f[1] * j[2][0])
          + f[0] * (j[1][0] * j[2][1] - j[1][1] * j[2][0])) / det;

    return std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]);
}

} // namespace tarvex
