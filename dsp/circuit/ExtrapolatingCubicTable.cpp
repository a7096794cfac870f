/*
 * Builds the table's spline from the caller's points, padding inputs with fewer than two points.
 * It then derives the two extrapolation lines from the grid's end points, which valueAt() uses to
 * continue the table linearly outside the grid.
 */
#include "dsp/circuit/ExtrapolatingCubicTable.h"

namespace tarvex {

namespace {
    struct Line
    {
        double slope, intercept;
    };

    Line lineThrough(double xa, double ya, double xb, double yb)
    {
        // Example: (1, 1) and (3, 5) give slope 2 and intercept -(3 - 5) / (-2) = -1, so y = 2x -
        // 1 passes through both points.
        return { (ya - yb) / (xa - xb), -(ya * xb - yb * xa) / (xa - xb) };
    }

    CubicInterpolator makeInterpolator(std::vector<double>& xs, std::vector<double>& ys)
    {
        // A spline needs two points; a lone point becomes a flat segment of unit width.
        if (xs.empty() || ys.empty())
        {
            xs.assign({ 0.0, 1.0 });
            ys.assign({ 0.0, 0.0 });
        }
        else if (xs.size() == 1 || ys.size() == 1)
        {
            // When the sizes differ, only the first value of each array is kept. For example, xs =
            // {2} and ys = {7} become {2, 3} and {7, 7}, a table that answers 7 everywhere.
            xs.resize(1);
            ys.resize(1);
            xs.push_back(xs[0] + 1.0);
            ys.push_back(ys[0]);
        }

        return CubicInterpolator(std::move(xs), std::move(ys));
    }
} // namespace

ExtrapolatingCubicTable::ExtrapolatingCubicTable(std::vector<double>&& xs, std::vector<double>&& ys)
    : interpolator(makeInterpolator(xs, ys))
{
    const auto& x = interpolator.getXs();
    const auto& y = interpolator.getYs();
    const std::size_t n = x.size();

    const Line low = lineThrough(x[0], y[0], x[1], y[1]);
    const Line high = lineThrough(x[n - 2], y[n - 2], x[n - 1], y[n - 1]);
    lowSlope = low.slope;
    lowIntercept = low.intercept;
    highSlope = high.slope;
    highIntercept = high.intercept;
    firstX = x[0];
    lastX = x[n - 1];
}

} // namespace tarvex
