#include "tools/render/RigStage.h"

#include "tools/render/PluginHost.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

RigStage::RigStage(const RigRequest& request, double sampleRate)
{
    NoiseGate& gate = chain.getGate();
    gate.setEnabled(request.gateThresholdDb.has_value());
    if (request.gateThresholdDb)
        gate.setThresholdDb(*request.gateThresholdDb);

    CabinetConvolver& cabinet = chain.getCabinet();
    // Every chunk waits for the worker threads: the same file gives the same result.
    cabinet.setOffline(true);
    // Chunks of the cabinet's smallest quantum: no FIFO, so no latency.
    RigOutcome outcome = chain.prepare(sampleRate, chunk);
    if (outcome.ok)
        outcome = loadCabinet(cabinet, request.cabinet);
    if (!outcome.ok)
        throw ToolError(outcome.message);

    // A response handed over warms up and fades in as blocks run. Silence until it has
    // leaves it as if it had always been there: the file starts on the whole cabinet.
    std::fill(&buffers[0][0], &buffers[0][0] + 2 * chunk, 0.0f);
    float* channels[2] = {buffers[0], buffers[1]};
    const double settling = 2.0 * (CabinetConvolver::warmUpSeconds + CabinetConvolver::crossfadeSeconds);
    for (long i = std::lround(settling * sampleRate / chunk); !cabinet.isSettled() && i > 0; --i)
        cabinet.process(channels, chunk);
    cabinet.collectRetired();
    if (!cabinet.isSettled())
        throw ToolError("the cabinet did not take its response");
}

void RigStage::addKey(const double* samples, int channels, long frames)
{
    for (long i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            sum += samples[i * channels + c];
        key.push_back(static_cast<float>(sum / channels));
    }
}

void RigStage::addOutput(const double* stereo, long frames, const Sink& sink)
{
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            pending[c].push_back(static_cast<float>(stereo[2 * i + c]));
    std::size_t done = 0;
    for (; pending[0].size() - done >= static_cast<std::size_t>(chunk); done += chunk)
        runChunk(done, chunk, sink);
    consume(done);
}

void RigStage::finish(const Sink& sink)
{
    if (!pending[0].empty())
        runChunk(0, static_cast<int>(pending[0].size()), sink);
    consume(pending[0].size());
}

void RigStage::runChunk(std::size_t start, int frames, const Sink& sink)
{
    // The input is read ahead of the outputs, so every output frame has its DI frame.
    if (key.size() < start + static_cast<std::size_t>(frames))
        key.resize(start + static_cast<std::size_t>(frames), 0.0f);
    chain.detect(key.data() + start, frames);
    for (int c = 0; c < 2; ++c)
        std::copy_n(pending[c].begin() + static_cast<long>(start), frames, buffers[c]);
    float* channels[2] = {buffers[0], buffers[1]};
    chain.apply(channels, frames);
    for (int i = 0; i < frames; ++i) {
        interleaved[2 * i] = buffers[0][i];
        interleaved[2 * i + 1] = buffers[1][i];
    }
    sink(interleaved, frames);
}

void RigStage::consume(std::size_t frames)
{
    key.erase(key.begin(), key.begin() + static_cast<long>(std::min(frames, key.size())));
    for (std::vector<float>& channel : pending)
        channel.erase(channel.begin(), channel.begin() + static_cast<long>(frames));
}

} // namespace tarvex
