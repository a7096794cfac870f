// The host's stored state: setState of raw bytes on the product core, as a
// whole bank or as the current program (bit 0 of the first byte), then one
// block through the chain. Every output sample must be finite, and a state
// that was taken must be given back by getState in a form that reads again.

#include "core/HeapBlock.h"
#include "core/JSON.h"
#include "core/Variant.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarvex {
namespace {

Variant parsed(const HeapBlock<char>& text)
{
    Variant tree;
    fuzz::require(JSON::parse(text.getData(), text.getSize(), tree).isOK(), "getState gives JSON text");
    return tree;
}

void processOneBlock(TarvexApplicationCore& core)
{
    constexpr int frames = fuzz::SharedCore::blockSize;
    static float inL[frames], inR[frames], outL[frames], outR[frames];
    static bool filled = false;
    if (!filled)
    {
        // A guitar-level note, different on the two sides so both routings matter.
        for (int i = 0; i < frames; ++i)
        {
            inL[i] = 0.2f * std::sin(0.0654f * static_cast<float>(i));
            inR[i] = 0.1f * std::sin(0.1309f * static_cast<float>(i));
        }
        filled = true;
    }
    float* inputs[2] = {inL, inR};
    float* outputs[2] = {outL, outR};
    core.process(inputs, outputs, 2, 2, frames);
    for (int i = 0; i < frames; ++i)
        fuzz::require(std::isfinite(outL[i]) && std::isfinite(outR[i]), "every output sample is finite");
}

} // namespace
} // namespace tarvex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarvex;
    if (size == 0)
        return 0;
    fuzz::SharedCore& shared = fuzz::SharedCore::get();
    TarvexApplicationCore& core = shared.core();
    shared.restore();

    const bool currentProgramOnly = (data[0] & 1) != 0;
    HeapBlock<char> state;
    fuzz::copyInto(state, data + 1, size - 1);

    if (core.setState(state, currentProgramOnly).isOK())
    {
        shared.markChanged();
        fuzz::require(core.getProgramBank().getProgram(core.getCurrentProgramIndex()) != nullptr,
                      "the current program exists");
        HeapBlock<char> taken;
        core.getState(taken, currentProgramOnly);
        const Result r = core.setState(taken, currentProgramOnly);
        fuzz::require(r.isOK(), "the state the core gives reads back", r.getMessage());
        HeapBlock<char> again;
        core.getState(again, currentProgramOnly);
        fuzz::require(fuzz::sameTree(parsed(taken), parsed(again)), "reading the state back keeps it");
    }
    processOneBlock(core);
    return 0;
}
