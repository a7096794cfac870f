/*
 * Generates random Variant trees from a seeded Mersenne Twister, so the same seed and the same
 * calls give the same trees. make recurses until depth runs out; makeBankLike and makeProgramLike
 * lay out the expected keys and nesting, but pass each part through maybe, which one time in four
 * swaps it for a random subtree one level shallower. number and name draw from fixed lists of
 * edge-case doubles and key names. Every draw goes through pick on the one shared engine, so
 * changing the order of calls changes every later value.
 */
#pragma once

#include "core/String.h"
#include "core/Variant.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tarvex {
namespace testing_support {

// Builds arbitrary Variant trees, biased towards the names and shapes the
// program readers look at, so that they meet every wrong type in every place.
class RandomVariant
{
public:
    explicit RandomVariant(uint32_t seed) : engine(seed) {}

    Variant make(int depth)
    {
        // pick returns 0 to n−1. At depth 0 only cases 0–5 can come up, so the result is a scalar
        // and recursion stops. Above 0, cases 6–7 give an object (2 in 10) and 8–9 fall to the
        // array branch.
        switch (pick(depth > 0 ? 10 : 6))
        {
            case 0:
                return Variant();
            case 1:
                return Variant(pick(2) == 0);
            case 2:
                // pick(7) gives 0..6, so the integer lies in −3..3.
                return Variant(static_cast<int32_t>(pick(7)) - 3);
            case 3:
                return Variant(number());
            case 4:
                return Variant(name());
            case 5:
                return Variant(String()); // a string without text
            case 6:
            case 7:
            {
                Variant object(Variant::TypeObject);
                // Zero to four members. name() draws with replacement, so an object can hold the
                // same key twice.
                const int n = pick(5);
                for (int i = 0; i < n; ++i)
                    object.getObject().add(NamedVariant(name(), make(depth - 1)));
                return object;
            }
            default:
            {
                Variant array(Variant::TypeArray);
                const int n = pick(5);
                for (int i = 0; i < n; ++i)
                    array.getArray().add(make(depth - 1));
                return array;
            }
        }
    }

    // A tree shaped like a bank (or a program) whose parts are randomly replaced.
    Variant makeBankLike(int depth)
    {
        Variant bank(Variant::TypeObject);
        bank.getObject().add(NamedVariant("Name", maybe(Variant("Bank"), depth)));
        Variant application(Variant::TypeObject);
        application.getObject().add(NamedVariant("Name", maybe(Variant("Tarvex"), depth)));
        bank.getObject().add(NamedVariant("Application", maybe(application, depth)));
        Variant programs(Variant::TypeArray);
        const int n = pick(4);
        for (int i = 0; i < n; ++i)
            programs.getArray().add(maybe(makeProgramLike(depth), depth));
        bank.getObject().add(NamedVariant("Programs", maybe(programs, depth)));
        // pick(9) − 4 spans −4..4, including negative indexes.
        bank.getObject().add(NamedVariant("Default Program", maybe(Variant(static_cast<int32_t>(pick(9)) - 4), depth)));
        return bank;
    }

    Variant makeProgramLike(int depth)
    {
        Variant program(Variant::TypeObject);
        program.getObject().add(NamedVariant("Model", maybe(Variant("Tarvex"), depth)));
        program.getObject().add(NamedVariant("Name", maybe(Variant("P"), depth)));
        Variant values(Variant::TypeArray);
        const int n = pick(4);
        for (int i = 0; i < n; ++i)
        {
            Variant element(Variant::TypeObject);
            element.getObject().add(NamedVariant(name(), maybe(Variant(number()), depth)));
            values.getArray().add(maybe(element, depth));
        }
        program.getObject().add(NamedVariant("Parameters", maybe(values, depth)));
        Variant metadata(Variant::TypeObject);
        // Skin is always a random subtree, never a valid default, and it is not passed through
        // maybe.
        metadata.getObject().add(NamedVariant("Skin", make(depth - 1)));
        program.getObject().add(NamedVariant("Metadata", maybe(metadata, depth)));
        return program;
    }

private:
    // A fresh distribution over [0, n−1] on the shared engine. n must be at least 1; every caller
    // passes a positive constant.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }

    // One draw in four replaces the value with make(depth − 1). At depth 0 that is make(−1), which
    // can only produce a scalar.
    Variant maybe(const Variant& valid, int depth) { return pick(4) == 0 ? make(depth - 1) : valid; }

    double number()
    {
        static const double special[] = {0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         5e-07,
                                         1e300,
                                         -1e300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::denorm_min()};
        // The sizeof ratio counts the table's 11 entries, so each special value is equally likely.
        return special[pick(static_cast<int>(sizeof special / sizeof special[0]))];
    }

    String name()
    {
        static const char* const names[] = {"Name", "Model", "Parameters", "Metadata", "Programs",
                                            "Application", "Default Program", "Gain", "Power", "Skin", ""};
        // 0..10 index the table and 11 yields a default-constructed String, so both kinds of empty
        // name can occur.
        const int i = pick(12);
        return i < 11 ? String(names[i]) : String(); // last: a name without text
    }

    // Seeded once in the constructor; every pick advances it.
    std::mt19937 engine;
};

} // namespace testing_support
} // namespace tarvex
