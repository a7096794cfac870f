#pragma once

// Shared by the fuzz harnesses: a property check that aborts (so the fuzzer
// and the corpus replay both report it), the tree comparison that matches
// what the JSON writer can keep, and the product core built once a process.

#include "core/HeapBlock.h"
#include "core/JSON.h"
#include "core/String.h"
#include "core/Variant.h"
#include "product/TarvexApplicationCore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvex {
namespace fuzz {

[[noreturn]] inline void violated(const char* property, const String& detail = String())
{
    std::fprintf(stderr, "fuzz property violated: %s\n", property);
    if (detail.hasText())
        std::fprintf(stderr, "  %s\n", detail.toRawUTF8());
    std::abort();
}

inline void require(bool condition, const char* property, const String& detail = String())
{
    if (!condition)
        violated(property, detail);
}

// Equality of a tree with the tree read back from its text. Variant's own ==
// cannot serve: two nulls are unequal, and the writer keeps doubles to six
// decimals (or seven significant digits) and writes a zero double as the
// integer 0, so numbers compare by value within the written precision.
inline bool sameTree(const Variant& a, const Variant& b)
{
    if (a.isNumber() && b.isNumber())
    {
        const double x = a.isInt() ? a.getInt() : a.getDouble();
        const double y = b.isInt() ? b.getInt() : b.getDouble();
        if (a.isInt() && b.isInt())
            return a.getInt() == b.getInt();
        return std::fabs(x - y) <= 1e-6 * std::fmax(1.0, std::fabs(x));
    }
    if (a.getType() != b.getType())
        return false;
    switch (a.getType())
    {
    case Variant::TypeNull:
        return true;
    case Variant::TypeBool:
        return a.getBool() == b.getBool();
    case Variant::TypeString:
        return a.getString() == b.getString();
    case Variant::TypeObject:
    {
        const Array<NamedVariant>& x = a.getObject();
        const Array<NamedVariant>& y = b.getObject();
        if (x.size() != y.size())
            return false;
        for (int32_t i = 0; i < x.size(); ++i)
            if (!(x[i].name == y[i].name) || !sameTree(x[i].value, y[i].value))
                return false;
        return true;
    }
    case Variant::TypeArray:
    {
        const Array<Variant>& x = a.getArray();
        const Array<Variant>& y = b.getArray();
        if (x.size() != y.size())
            return false;
        for (int32_t i = 0; i < x.size(); ++i)
            if (!sameTree(x[i], y[i]))
                return false;
        return true;
    }
    default:
        return false;
    }
}

inline void copyInto(HeapBlock<char>& out, const uint8_t* data, size_t size)
{
    out.allocate(static_cast<int64_t>(size));
    if (size > 0)
        std::memcpy(out.getData(), data, size);
}

// The product core as a host runs it (48 kHz, blocks of 64), built on first
// use; its construction settles the whole chain, far too slow for every input.
// restore() brings it back to the state it had after construction.
class SharedCore
{
public:
    static constexpr float sampleRate = 48000.0f;
    static constexpr int blockSize = 64;

    static SharedCore& get()
    {
        static SharedCore instance;
        return instance;
    }

    TarvexApplicationCore& core() { return theCore; }

    // A state that failed to read changed nothing, so only a taken one needs
    // the initial bank again; the chain's histories are cleared every time.
    void restore()
    {
        if (changed)
            require(theCore.setState(initialBank, false).isOK(), "the initial bank text reads back");
        changed = false;
        theCore.reset();
    }

    // Whatever reads state into the core says so, to be undone by restore().
    void markChanged() { changed = true; }

    const HeapBlock<char>& initialBankText() const { return initialBank; }

private:
    SharedCore()
    {
        theCore.setSampleRate(sampleRate);
        theCore.setBlockSize(blockSize);
        theCore.getState(initialBank, false);
    }

    TarvexApplicationCore theCore;
    HeapBlock<char> initialBank;
    bool changed = false;
};

} // namespace fuzz
} // namespace tarvex
