#pragma once

#include "rig/CabinetConvolver.h"
#include "rig/NoiseGate.h"

#include <vector>

namespace tarvex {

// The rig around the preamp: DI -> gate's key -> (the preamp) -> gate -> cabinet.
// The host calls detect() with the DI before the preamp runs (the preamp may
// write over its input) and apply() on the preamp's two outputs after it.
// With the gate switched off and the cabinet off (and no fade under way),
// apply() leaves the outputs untouched, bit for bit.
//
// Threads: prepare() while no block runs; detect() and apply() on the audio
// thread, in that order once per block, allocating nothing and taking no lock;
// the gate's and the cabinet's own setters as they say.
class RigChain
{
public:
    RigChain();

    NoiseGate& getGate() { return gate; }
    CabinetConvolver& getCabinet() { return cabinet; }

    // The format of the blocks to come; rebuilds the cabinet's response for it.
    RigOutcome prepare(double sampleRate, int blockSize);

    // Audio thread: at most the prepared block size.
    void detect(const float* di, int frames);
    void apply(float* const* outputs, int frames);

private:
    NoiseGate gate;
    CabinetConvolver cabinet;
    std::vector<float> gains;
    int preparedFrames = 0;
    bool gateApplies = false;
};

} // namespace tarvex
