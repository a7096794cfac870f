#pragma once

#include "rig/CabinetChoice.h"
#include "rig/RigChain.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tarvex {

// What --cab and --gate ask of the rig.
struct RigRequest {
    CabinetChoice cabinet;
    // The gate's threshold in dB when it is on.
    std::optional<float> gateThresholdDb;

    bool isActive() const { return cabinet.kind != CabinetChoice::Kind::off || gateThresholdDb.has_value(); }
};

// The rig (noise gate and cabinet) on the plug-in's outputs, offline. It runs in
// chunks of its own fixed length, whatever the host's block: the cabinet then adds no
// latency and the result does not depend on --block. The gate's key is the DI in step
// with the outputs, which the caller has already cleared of the plug-in's latency.
//
// Threads: the caller's (the cabinet's worker threads run under it and are waited for).
class RigStage {
public:
    static constexpr int chunk = CabinetConvolver::fifoQuantum;
    // Two channels, interleaved.
    using Sink = std::function<void(const float* stereo, int frames)>;

    // Loads the cabinet, whose response is then whole from the first frame; throws
    // ToolError with the loader's message when it cannot.
    RigStage(const RigRequest& request, double sampleRate);

    // The DI as read, interleaved: its channels' mean keys the gate.
    void addKey(const double* interleaved, int channels, long frames);
    // The plug-in's two outputs, interleaved, from the frame after the last added; the
    // frames processed so far go to `sink`.
    void addOutput(const double* stereo, long frames, const Sink& sink);
    // Processes what is left, a chunk's end padded as the stream's end.
    void finish(const Sink& sink);

private:
    void runChunk(std::size_t start, int frames, const Sink& sink);
    // Drops the first `frames` of the key and the outputs.
    void consume(std::size_t frames);

    RigChain chain;
    std::vector<float> key;
    std::vector<float> pending[2];
    float buffers[2][chunk];
    float interleaved[2 * chunk];
};

} // namespace tarvex
