/*
 * detect() fills one gain per frame from the DI; apply() scales the outputs by them and then runs
 * the cabinet. prepare() sizes the gain buffer, so the audio thread never allocates.
 */
#include "rig/RigChain.h"

#include <algorithm>

namespace tarvex {

RigChain::RigChain()
{
    prepare(48000.0, 64);
}

RigOutcome RigChain::prepare(double sampleRate, int blockSize)
{
    preparedFrames = std::max(1, blockSize);
    gains.assign(static_cast<size_t>(preparedFrames), 1.0f);
    gate.prepare(sampleRate);
    gateApplies = false;
    return cabinet.prepare(sampleRate, preparedFrames);
}

void RigChain::detect(const float* di, int frames)
{
    gateApplies = gate.computeGains(di, gains.data(), std::min(frames, preparedFrames));
}

void RigChain::apply(float* const* outputs, int frames)
{
    // Frames past the prepared size are left unprocessed.
    frames = std::min(frames, preparedFrames);
    if (gateApplies)
        NoiseGate::applyGains(gains.data(), outputs, CabinetConvolver::numChannels, frames);
    if (!cabinet.isBypassed())
        cabinet.process(outputs, frames);
}

} // namespace tarvex
