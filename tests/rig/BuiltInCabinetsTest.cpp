// The built-in cabinets' rendered responses against what guitar loudspeakers
// in their boxes do, close-miked: a box bump or an open back's lost lows,
// break-up peaks and dips in the upper mids, a steep fall above 5-6 kHz, and
// an off-axis microphone hearing a darker top. Measured on the impulse
// response itself, at the rates a session runs at.

#include "rig/BuiltInCabinets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Finer than the sharpest break-up resonance, so none falls between points.
constexpr int kPointsPerOctave = 48;

// A response's magnitude in dB on a log-frequency grid.
class Curve
{
public:
    Curve(const std::vector<float>& samples, double rate)
    {
        const double top = std::min(20000.0, 0.45 * rate);
        for (double hz = 30.0; hz <= top; hz *= std::pow(2.0, 1.0 / kPointsPerOctave))
            points.push_back({ hz, 20.0 * std::log10(magnitudeAt(samples, rate, hz)) });
    }

    // At the grid point nearest `hz`.
    double at(double hz) const
    {
        return std::min_element(points.begin(), points.end(), [hz](const Point& a, const Point& b) {
                   return std::fabs(std::log(a.hz / hz)) < std::fabs(std::log(b.hz / hz));
               })->dB;
    }

    // Equal weight per octave, as the ear reads a curve.
    double mean(double low, double high) const
    {
        double sum = 0.0;
        int count = 0;
        for (const Point& p : points)
            if (p.hz >= low && p.hz <= high)
            {
                sum += p.dB;
                ++count;
            }
        return sum / count;
    }

    // The loudest point within [low, high]: frequency and level.
    std::pair<double, double> loudest(double low, double high) const
    {
        std::pair<double, double> best{ 0.0, -1e9 };
        for (const Point& p : points)
            if (p.hz >= low && p.hz <= high && p.dB > best.second)
                best = { p.hz, p.dB };
        return best;
    }

    // The level differences between successive peaks and dips within [low, high].
    std::vector<double> swings(double low, double high) const
    {
        std::vector<double> extremes;
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            const Point& p = points[i];
            if (p.hz < low || p.hz > high)
                continue;
            const bool peak = p.dB > points[i - 1].dB && p.dB >= points[i + 1].dB;
            const bool dip = p.dB < points[i - 1].dB && p.dB <= points[i + 1].dB;
            if (peak || dip)
                extremes.push_back(p.dB);
        }
        std::vector<double> result;
        for (size_t i = 1; i < extremes.size(); ++i)
            result.push_back(std::fabs(extremes[i] - extremes[i - 1]));
        return result;
    }

    struct Point
    {
        double hz;
        double dB;
    };
    std::vector<Point> points;

private:
    // A DFT at exactly `hz`: no bin spacing to interpolate over.
    static double magnitudeAt(const std::vector<float>& samples, double rate, double hz)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / rate);
        std::complex<double> rotation = 1.0, sum = 0.0;
        for (float sample : samples)
        {
            sum += static_cast<double>(sample) * rotation;
            rotation *= step;
        }
        return std::abs(sum);
    }
};

// Rendered once per cabinet and rate, shared by the tests.
const Curve& renderedCurve(const CabinetModel& model, double rate)
{
    static std::map<std::pair<std::string, double>, Curve> curves;
    const auto key = std::make_pair(std::string(model.name), rate);
    auto found = curves.find(key);
    if (found == curves.end())
        found = curves.emplace(key, Curve(renderCabinet(model, rate).channels.at(0), rate)).first;
    return found->second;
}

// The level the guitar's body sits at, above the box and below the break-up.
double midband(const Curve& curve)
{
    return curve.mean(300.0, 700.0);
}

struct CabinetCase
{
    size_t index;
    double rate;
};

void PrintTo(const CabinetCase& c, std::ostream* out)
{
    *out << builtInCabinets().at(c.index).name << " at " << c.rate << " Hz";
}

std::vector<CabinetCase> everyCabinetAtBothRates()
{
    std::vector<CabinetCase> cases;
    for (size_t i = 0; i < builtInCabinets().size(); ++i)
        for (double rate : { 44100.0, 96000.0 })
            cases.push_back({ i, rate });
    return cases;
}

class BuiltInCabinet : public ::testing::TestWithParam<CabinetCase>
{
protected:
    const CabinetModel& model() const { return builtInCabinets().at(GetParam().index); }
    double rate() const { return GetParam().rate; }
    const Curve& curve() const { return renderedCurve(model(), rate()); }
};

TEST_P(BuiltInCabinet, RendersTheModelAsAShortMinimumPhaseResponse)
{
    const ImpulseResponse response = renderCabinet(model(), rate());
    EXPECT_EQ(response.name, model().name);
    EXPECT_EQ(response.sampleRate, rate());
    ASSERT_EQ(response.getNumChannels(), 1);
    EXPECT_NEAR(response.getSeconds(), 0.085, 0.001);

    for (const Curve::Point& p : curve().points)
        if (p.hz >= 40.0 && p.hz <= 12000.0)
        {
            ASSERT_NEAR(p.dB, 20.0 * std::log10(cabinetMagnitude(model(), p.hz)), 0.5) << p.hz << " Hz";
        }

    // A close microphone hears the cone at once: the energy comes early,
    // with nothing left to hear by the faded end.
    const std::vector<float>& samples = response.channels[0];
    double total = 0.0, early = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        total += double(samples[i]) * samples[i];
        if (i < static_cast<size_t>(0.005 * rate()))
            early += double(samples[i]) * samples[i];
    }
    EXPECT_GT(early / total, 0.95);
    EXPECT_LT(std::fabs(samples.back()), 1e-5);
}

TEST_P(BuiltInCabinet, LowEndIsAClosedBoxBumpOrAnOpenBackLoss)
{
    const Curve& c = curve();
    const double mid = midband(c);
    const auto [bumpHz, bumpDb] = c.loudest(50.0, 250.0);
    if (model().openBackHz <= 0.0)
    {
        // The speaker's resonance raised and sharpened by the air in the box.
        EXPECT_GE(bumpHz, 80.0);
        EXPECT_LE(bumpHz, 130.0);
        EXPECT_GT(bumpDb, mid + 1.5);
        EXPECT_LT(c.at(50.0), bumpDb - 6.0) << "below the resonance the box does not hold up";
    }
    else
    {
        // Front and back waves cancel: the lows go without a bump.
        EXPECT_LT(bumpDb, mid + 1.0);
        EXPECT_LT(c.at(100.0), mid - 3.0);
        EXPECT_LT(c.at(70.0), mid - 8.0);
        EXPECT_GT(c.at(150.0), mid - 3.0) << "the loss starts below 100-150 Hz, not above";
    }
}

TEST_P(BuiltInCabinet, ConeBreakUpPeaksAndDipsBetween1500And5000Hz)
{
    const Curve& c = curve();
    const std::vector<double> swings = c.swings(1500.0, 5000.0);
    const auto large = std::count_if(swings.begin(), swings.end(), [](double dB) { return dB >= 4.0; });
    EXPECT_GE(large, 2) << "no cone break-up: a smooth curve sounds like a filter";
    // Ripples, not holes: the upper mids stay near the body's level.
    EXPECT_GT(c.mean(1500.0, 5000.0), midband(c) - 6.0);
    EXPECT_LT(c.mean(1500.0, 5000.0), midband(c) + 6.0);
}

TEST_P(BuiltInCabinet, FallsSteeplyAbove6kHzTensOfDecibelsBy10kHz)
{
    const Curve& c = curve();
    EXPECT_LT(c.at(10000.0), midband(c) - 20.0);
    EXPECT_LT(c.at(10000.0), c.at(6000.0) - 10.0);
    // And keeps falling: no fizz returns above.
    EXPECT_LE(c.loudest(6000.0, 20000.0).second, c.at(6000.0) + 0.5);
    EXPECT_LT(c.at(std::min(16000.0, 0.45 * rate())), c.at(10000.0) - 10.0);
}

INSTANTIATE_TEST_SUITE_P(Rendered, BuiltInCabinet, ::testing::ValuesIn(everyCabinetAtBothRates()),
                         [](const ::testing::TestParamInfo<CabinetCase>& info) {
                             std::string name = builtInCabinets().at(info.param.index).name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name + "_" + std::to_string(static_cast<int>(info.param.rate));
                         });

TEST(BuiltInCabinets, OffAxisMicrophoneDarkensTheTopAndLeavesTheLows)
{
    int offAxis = 0;
    for (const CabinetModel& model : builtInCabinets())
    {
        if (model.offAxisHz <= 0.0)
            continue;
        ++offAxis;
        // The same cabinet with the microphone on the cone's axis.
        CabinetModel onAxis = model;
        onAxis.offAxisHz = 0.0;
        for (double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE(std::string(model.name) + " at " + std::to_string(rate));
            const Curve& off = renderedCurve(model, rate);
            const Curve on(renderCabinet(onAxis, rate).channels.at(0), rate);
            EXPECT_LT(off.mean(4000.0, 8000.0), on.mean(4000.0, 8000.0) - 4.0);
            EXPECT_LT(off.mean(2000.0, 4000.0), on.mean(2000.0, 4000.0) - 1.5);
            EXPECT_NEAR(off.mean(50.0, 500.0), on.mean(50.0, 500.0), 1.0);
        }
    }
    if (offAxis == 0)
        GTEST_SKIP() << "no built-in cabinet is miked off axis";
}

TEST(BuiltInCabinets, AreFoundByNameInAnyCase)
{
    for (const CabinetModel& model : builtInCabinets())
    {
        std::string upper = model.name;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(findBuiltInCabinet(upper), &model) << model.name;
    }
    EXPECT_EQ(findBuiltInCabinet("No Such Cabinet"), nullptr);
    EXPECT_EQ(findBuiltInCabinet(""), nullptr);
}

} // namespace
} // namespace tarvex
