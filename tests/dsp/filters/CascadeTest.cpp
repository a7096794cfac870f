/*
 * Tests the cascade planner and the state handover between cascades. The pairing cases give sorted
 * zeros and poles to cascade::assignZerosToPoles and check which pole each zero goes to, then
 * check the section orders that cascade::planSections groups them into. The handover cases build
 * two cascades from first-order and biquadratic sections with the same overall transfer function.
 * They run the old cascade on noise, hand its state to the new one, and require both to give the
 * same output from then on. A last test checks how the handover reorders the new section list.
 */
#include "dsp/filters/BilinearFilter.h"
#include "dsp/filters/BiquadraticFilter.h"
#include "dsp/filters/CascadeDesign.h"
#include "dsp/filters/CascadeStateHandover.h"
#include "dsp/filters/BilinearTransform.h"

#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace tarvex {
namespace {

using namespace testing_support;
const Complex j(0.0, 1.0);

// Packs the values into a cascade::Roots in the given order, so count ends equal to the number of
// values.
cascade::Roots rootsOf(std::vector<Complex> values)
{
    cascade::Roots r;
    for (const Complex& v : values)
        r.value[r.count++] = v;
    return r;
}

struct PairingCase
{
    const char* name;
    std::vector<Complex> zeros; // sorted
    std::vector<Complex> poles; // sorted
    // For each zero, by index, the index of the pole it is assigned to, as assignZerosToPoles
    // writes it.
    std::vector<int> assignment;
    // Orders of the planned sections in plan order; in every case they add up to the number of
    // poles.
    std::vector<int> sectionOrders;
};

class PairingTest : public ::testing::TestWithParam<PairingCase> {};

TEST_P(PairingTest, AssignsZerosAndGroupsSections)
{
    const PairingCase& c = GetParam();
    const cascade::Roots zeros = rootsOf(c.zeros);
    const cascade::Roots poles = rootsOf(c.poles);
    // Sized for the largest cascade; only the first zeros.count entries are compared.
    int assignment[cascade::maxOrder];
    cascade::assignZerosToPoles(zeros, poles, assignment);
    EXPECT_EQ(std::vector<int>(assignment, assignment + zeros.count), c.assignment);

    cascade::CascadePlan plan;
    // planSections reads the assignment written just above, so the two calls must run in this
    // order.
    cascade::planSections(zeros, poles, assignment, plan);
    std::vector<int> orders;
    for (int i = 0; i < plan.count; ++i)
        orders.push_back(plan.sections[i].order);
    EXPECT_EQ(orders, c.sectionOrders);
}

// For example, in RealZerosPairUpOnAComplexPole the three real zeros go to poles 0, 1 and 2 in
// turn. The complex pole pair with its two zeros becomes one biquad and −8000 stays first order,
// so the orders are {2, 1}.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairingTest,
    ::testing::Values(
        // The tone stack's shape: two zeros at 0, a complex pair, six real poles.
        // The pair shares two real poles, which form one biquad.
        PairingCase{"ComplexZerosOnRealPoles", {0.0, 0.0, -300.0, -2000.0 + 3000.0 * j, -2000.0 - 3000.0 * j},
                    {-50.0, -400.0, -1500.0, -6000.0, -20000.0, -90000.0}, {0, 1, 2, 3, 4}, {1, 1, 1, 2, 1}},
        PairingCase{"RealZerosPairUpOnAComplexPole", {-10.0, -20.0, -5000.0},
                    {-100.0 + 300.0 * j, -100.0 - 300.0 * j, -8000.0}, {0, 1, 2}, {2, 1}},
        // A lone real zero leaves the complex pair to the complex zeros behind it.
        PairingCase{"LoneRealZeroWaits", {-10.0, -400.0 + 100.0 * j, -400.0 - 100.0 * j},
                    {-100.0 + 300.0 * j, -100.0 - 300.0 * j, -8000.0}, {2, 0, 1}, {2, 1}},
        PairingCase{"ComplexOnComplex", {-50.0 + 60.0 * j, -50.0 - 60.0 * j},
                    {-100.0 + 300.0 * j, -100.0 - 300.0 * j, -700.0, -8000.0}, {0, 1}, {2, 1, 1}},
        // No second real pole for the complex zero pair: it moves to the complex poles.
        PairingCase{"ComplexZerosFallBackToComplexPoles", {-50.0 + 60.0 * j, -50.0 - 60.0 * j},
                    {-70.0, -100.0 + 300.0 * j, -100.0 - 300.0 * j}, {1, 2}, {1, 2}},
        PairingCase{"PolesWithoutZeros", {}, {-10.0, -20.0 + 5.0 * j, -20.0 - 5.0 * j}, {}, {1, 2}}),
    [](const ::testing::TestParamInfo<PairingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// State handover between cascades with the same overall transfer function:
// after the handover the new cascade must continue exactly where the old left off.

using SectionPtr = std::unique_ptr<TBaseFilter<double>>;

// Builds a first-order section for a single pole and a biquad otherwise. It fills the analog
// coefficients from the roots, with the numerator multiplied by scale, and transforms them to
// digital coefficients at 48 kHz.
SectionPtr makeSection(std::vector<Complex> poles, std::vector<Complex> zeros, double scale)
{
    SectionPtr section;
    if (poles.size() == 1)
        section = std::make_unique<TBilinearFilterExtended<double>>();
    else
        section = std::make_unique<TBiquadraticFilter<double>>();
    const std::vector<double> den = polynomialFromRoots(poles);
    const std::vector<double> num = polynomialFromRoots(zeros, scale);
    for (int k = 0; k <= section->order; ++k)
    {
        section->analogDenominator[k] = den[k];
        // Numerator terms above the zeros' own degree are set to 0, so a section may have fewer
        // zeros than poles.
        section->analogNumerator[k] = k < static_cast<int>(num.size()) ? num[k] : 0.0;
    }
    bilinearTransform(section->analogDenominator.getData(), section->analogNumerator.getData(),
                      section->digitalDenominator.getData(), section->digitalNumerator.getData(), section->order, 48000.0f);
    return section;
}

// Each conjugate pair gives real polynomial coefficients, so p3, p4 and z3, z4 make real biquads.
const Complex p1 = -300.0, p2 = -5000.0, p3 = -800.0 + 2000.0 * j, p4 = std::conj(p3);
const Complex z1 = -40.0, z2 = -12000.0, z3 = -100.0 + 900.0 * j, z4 = std::conj(z3);

struct HandoverCase
{
    const char* name;
    std::vector<SectionPtr> (*oldCascade)();
    std::vector<SectionPtr> (*newCascade)();
};

// The cascade factories are named after their sections. biquad12 joins p1, p2 with z1, z2 at scale
// 6, which equals the product 2 × 3 of first1first2's two scales, so each pair of factories has
// the same overall transfer function.
std::vector<SectionPtr> biquad12()
{
    std::vector<SectionPtr> v;
    v.push_back(makeSection({p1, p2}, {z1, z2}, 6.0));
    return v;
}
std::vector<SectionPtr> first1first2()
{
    std::vector<SectionPtr> v;
    v.push_back(makeSection({p1}, {z1}, 2.0));
    v.push_back(makeSection({p2}, {z2}, 3.0));
    return v;
}
std::vector<SectionPtr> biquad12biquad34()
{
    std::vector<SectionPtr> v = biquad12();
    v.push_back(makeSection({p3, p4}, {z3, z4}, 0.5));
    return v;
}
std::vector<SectionPtr> first1biquad34first2()
{
    std::vector<SectionPtr> v;
    v.push_back(makeSection({p1}, {z1}, 2.0));
    v.push_back(makeSection({p3, p4}, {z3, z4}, 0.5));
    v.push_back(makeSection({p2}, {z2}, 3.0));
    return v;
}
std::vector<SectionPtr> first1first2biquad34()
{
    std::vector<SectionPtr> v = first1first2();
    v.push_back(makeSection({p3, p4}, {z3, z4}, 0.5));
    return v;
}

class HandoverTest : public ::testing::TestWithParam<HandoverCase> {};

TEST_P(HandoverTest, NewCascadeContinuesTheOldOneExactly)
{
    std::vector<SectionPtr> oldSections = GetParam().oldCascade();
    std::vector<SectionPtr> newSections = GetParam().newCascade();
    std::vector<TBaseFilter<double>*> oldList, newList;
    for (auto& s : oldSections)
        oldList.push_back(s.get());
    for (auto& s : newSections)
        newList.push_back(s.get());

    // Feeds one sample through the sections in list order and returns the last section's output.
    auto run = [](const std::vector<TBaseFilter<double>*>& list, double x) {
        for (TBaseFilter<double>* s : list)
            x = s->processSample(x);
        return x;
    };

    // The fixed seed keeps the noise reproducible; the 300 warm-up samples leave the old cascade
    // with a non-zero state to hand over.
    std::mt19937 random(3);
    std::normal_distribution<double> noise;
    for (int n = 0; n < 300; ++n)
        run(oldList, noise(random));

    // The new list comes first, then the old one. The handover may reorder the new list's
    // pointers, so the comparison below runs newList rather than newSections.
    handOverCascadeState(newList.data(), static_cast<int>(newList.size()), oldList.data(), static_cast<int>(oldList.size()));

    double largest = 0.0, worst = 0.0;
    for (int n = 0; n < 200; ++n)
    {
        // Both cascades get the same input sample.
        const double x = noise(random);
        const double expected = run(oldList, x);
        const double got = run(newList, x);
        largest = std::max(largest, std::abs(expected));
        worst = std::max(worst, std::abs(got - expected));
    }
    // The bound is relative to the largest old output, so it does not depend on the noise level.
    EXPECT_LT(worst, 1e-9 * largest);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandoverTest,
                         ::testing::Values(HandoverCase{"SplitBiquad", biquad12, first1first2},
                                           HandoverCase{"MergeFirstOrders", first1first2, biquad12},
                                           HandoverCase{"SplitMovesTheSecondHalfUp", biquad12biquad34, first1biquad34first2},
                                           HandoverCase{"MergeThenCopy", first1first2biquad34, biquad12biquad34},
                                           HandoverCase{"EqualOrdersCopy", biquad12biquad34, biquad12biquad34}),
                         [](const ::testing::TestParamInfo<HandoverCase>& info) { return info.param.name; });

// The old cascade is biquad12, biquad34, and the new list starts as first1, biquad34, first2. The
// test expects first2 to move up to second place, so the new list's first two sections together
// match the old biquad12, followed by biquad34.
TEST(Handover, ReordersButKeepsTheSetOfSections)
{
    std::vector<SectionPtr> oldSections = biquad12biquad34();
    std::vector<SectionPtr> newSections = first1biquad34first2();
    std::vector<TBaseFilter<double>*> oldList{oldSections[0].get(), oldSections[1].get()};
    std::vector<TBaseFilter<double>*> newList{newSections[0].get(), newSections[1].get(), newSections[2].get()};
    handOverCascadeState(newList.data(), 3, oldList.data(), 2);
    EXPECT_EQ(newList[0], newSections[0].get());
    EXPECT_EQ(newList[1], newSections[2].get());
    EXPECT_EQ(newList[2], newSections[1].get());
}

} // namespace
} // namespace tarvex
