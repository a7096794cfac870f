#include "rig/CabinetConvolver.h"

#include "rig/Fftw.h"

#include <pthread.h>
#include <sched.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace tarvex {

namespace {

// The largest power of two that divides `frames`, at most the library's largest quantum.
int powerOfTwoFactor(int frames)
{
    int factor = 1;
    while (frames % (factor * 2) == 0 && factor * 2 <= Convproc::MAXQUANT)
        factor *= 2;
    return factor;
}

// The library waits, without end, for worker threads it could not start; ask
// the system first whether it grants this policy and priority to a thread of ours.
bool systemGrants(int priority, int policy)
{
    if (policy == SCHED_OTHER)
        return true;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    sched_param parameters{};
    parameters.sched_priority = priority;
    pthread_attr_setschedpolicy(&attributes, policy);
    pthread_attr_setschedparam(&attributes, &parameters);
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, [](void*) -> void* { return nullptr; }, nullptr);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return false;
    pthread_join(thread, nullptr);
    return true;
}

} // namespace

struct CabinetConvolver::Engine
{
    // Null for "Off": the dry signal.
    std::unique_ptr<Convproc> convolver;
    int quantum = 0;
    bool fifo = false;
    bool sync = false;
    int warmUpFrames = 0;
    uint64_t generation = 0;
    // FIFO mode: where the next frame goes, and the last quantum's output.
    int fill = 0;
    std::vector<float> fifoOut[numChannels];

    ~Engine()
    {
        if (!convolver)
            return;
        convolver->stop_process();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!convolver->check_stop())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                // Freeing it under a running worker would corrupt memory; a
                // leak is the lesser harm (it has never been seen to happen).
                (void)convolver.release();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        convolver->cleanup();
    }
};

CabinetConvolver::CabinetConvolver()
{
    makeFftwPlannerThreadSafe();
    prepare(sampleRate, blockSize);
}

CabinetConvolver::~CabinetConvolver()
{
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
    delete incoming;
    delete leaving;
    delete active;
}

RigOutcome CabinetConvolver::prepare(double rate, int frames)
{
    std::lock_guard<std::mutex> lock(loading);
    sampleRate = rate;
    blockSize = std::max(1, frames);
    const int factor = powerOfTwoFactor(blockSize);
    fifoMode = factor < Convproc::MINPART;
    quantum = fifoMode ? fifoQuantum : factor;
    latency = fifoMode ? fifoQuantum : 0;
    fadeFrames = std::max(1, static_cast<int>(std::lround(crossfadeSeconds * rate)));
    for (int c = 0; c < numChannels; ++c)
    {
        scratch[c].assign(static_cast<size_t>(blockSize), 0.0f);
        incomingOut[c].assign(static_cast<size_t>(blockSize), 0.0f);
    }

    // No block runs: everything the audio thread holds can go at once.
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
    delete incoming;
    delete leaving;
    delete active;
    incoming = leaving = active = nullptr;
    finished.store(handedOver.load());

    if (!source)
        return RigOutcome::success();
    RigOutcome outcome;
    std::unique_ptr<Engine> engine = build(*source, outcome);
    if (!engine)
    {
        source.reset();
        return outcome;
    }
    active = engine.release();
    return outcome;
}

void CabinetConvolver::setOffline(bool isOffline)
{
    std::lock_guard<std::mutex> lock(loading);
    offline = isOffline;
}

void CabinetConvolver::setWorkerPriority(int priority, int policy)
{
    std::lock_guard<std::mutex> lock(loading);
    if (systemGrants(priority, policy))
    {
        workerPriority = priority;
        workerPolicy = policy;
    }
    else
    {
        workerPriority = 0;
        workerPolicy = SCHED_OTHER;
    }
}

std::unique_ptr<CabinetConvolver::Engine> CabinetConvolver::build(const ImpulseResponse& original,
                                                                  RigOutcome& outcome) const
{
    ImpulseResponse response = original;
    outcome = resampleImpulseResponse(response, sampleRate);
    if (!outcome.ok)
        return nullptr;
    normaliseImpulseResponse(response);

    auto engine = std::make_unique<Engine>();
    engine->quantum = quantum;
    engine->fifo = fifoMode;
    engine->sync = offline;
    const int frames = response.getNumFrames();
    engine->warmUpFrames = std::min(frames, static_cast<int>(std::lround(warmUpSeconds * sampleRate)));
    if (fifoMode)
        for (std::vector<float>& out : engine->fifoOut)
            out.assign(static_cast<size_t>(quantum), 0.0f);

    engine->convolver = std::make_unique<Convproc>();
    Convproc& convolver = *engine->convolver;
    // The first partition equals the quantum, so it runs inside process(): no latency.
    const uint32_t minPart = static_cast<uint32_t>(std::max<int>(quantum, Convproc::MINPART));
    const uint32_t maxPart = std::max<uint32_t>(minPart, static_cast<uint32_t>(maxPartitionFor(frames)));
    // Its vector mode multiplies the partitions' spectra a third faster.
    convolver.set_options(Convproc::OPT_VECTOR_MODE);
    if (convolver.configure(numChannels, numChannels, static_cast<uint32_t>(frames), static_cast<uint32_t>(quantum),
                            minPart, maxPart, 0.5f) != 0)
    {
        outcome = RigOutcome::failure("cannot set up the convolution for \"" + response.name + "\"");
        engine->convolver.reset();
        return nullptr;
    }
    // Left into left, right into right; a mono response serves both.
    const int right = response.getNumChannels() > 1 ? 1 : 0;
    convolver.impdata_create(0, 0, 1, response.channels[0].data(), 0, frames);
    if (right == 0)
        convolver.impdata_link(0, 0, 1, 1);
    else
        convolver.impdata_create(1, 1, 1, response.channels[1].data(), 0, frames);
    if (convolver.start_process(workerPriority, workerPolicy) != 0)
    {
        outcome = RigOutcome::failure("cannot start the convolution for \"" + response.name + "\"");
        convolver.cleanup();
        engine->convolver.reset();
        return nullptr;
    }
    // The library starts its workers without waiting for them. Until one has
    // reached its loop, its partitions are computed a period out of step (so
    // an offline result would depend on timing), and a stop it has not seen
    // start yet is lost (so it would never end). There is no way to ask; the
    // time here is far more than a thread needs to start, under load too.
    std::this_thread::sleep_for(workerStartTime);
    outcome = RigOutcome::success();
    return engine;
}

void CabinetConvolver::handOver(std::unique_ptr<Engine> engine)
{
    engine->generation = handedOver.load() + 1;
    handedOver.store(engine->generation);
    // One the audio thread has not taken yet was never heard: it goes now.
    delete pending.exchange(engine.release());
    collectRetired();
}

RigOutcome CabinetConvolver::load(ImpulseResponse response)
{
    std::lock_guard<std::mutex> lock(loading);
    auto loaded = std::make_shared<const ImpulseResponse>(std::move(response));
    RigOutcome outcome;
    std::unique_ptr<Engine> engine = build(*loaded, outcome);
    if (!engine)
        return outcome;
    source = std::move(loaded);
    handOver(std::move(engine));
    return outcome;
}

void CabinetConvolver::unload()
{
    std::lock_guard<std::mutex> lock(loading);
    source.reset();
    handOver(std::make_unique<Engine>());
}

std::string CabinetConvolver::getResponseName() const
{
    std::lock_guard<std::mutex> lock(loading);
    return source ? source->name : std::string();
}

double CabinetConvolver::getSampleRate() const
{
    std::lock_guard<std::mutex> lock(loading);
    return sampleRate;
}

bool CabinetConvolver::isOff() const
{
    std::lock_guard<std::mutex> lock(loading);
    return !source;
}

void CabinetConvolver::collectRetired()
{
    delete retired.exchange(nullptr);
}

bool CabinetConvolver::isSettled() const
{
    return finished.load() == handedOver.load();
}

bool CabinetConvolver::isBypassed() const
{
    return (active == nullptr || !active->convolver) && incoming == nullptr &&
           pending.load(std::memory_order_relaxed) == nullptr;
}

void CabinetConvolver::runEngine(Engine& engine, const float* const* in, float* const* out, int frames)
{
    Convproc& convolver = *engine.convolver;
    const int q = engine.quantum;
    if (engine.fifo)
    {
        // One quantum late: each frame goes in, the frame a quantum older comes out.
        int fill = engine.fill;
        for (int i = 0; i < frames; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                convolver.inpdata(static_cast<uint32_t>(c))[fill] = in[c][i];
                out[c][i] = engine.fifoOut[c][static_cast<size_t>(fill)];
            }
            if (++fill == q)
            {
                convolver.process(engine.sync);
                for (int c = 0; c < numChannels; ++c)
                    std::memcpy(engine.fifoOut[c].data(), convolver.outdata(static_cast<uint32_t>(c)),
                                sizeof(float) * static_cast<size_t>(q));
                fill = 0;
            }
        }
        engine.fill = fill;
        return;
    }
    for (int offset = 0; offset < frames; offset += q)
    {
        const int n = std::min(q, frames - offset);
        for (int c = 0; c < numChannels; ++c)
        {
            float* input = convolver.inpdata(static_cast<uint32_t>(c));
            std::memcpy(input, in[c] + offset, sizeof(float) * static_cast<size_t>(n));
            // Only a stream's last block may be short: the rest is silence.
            if (n < q)
                std::memset(input + n, 0, sizeof(float) * static_cast<size_t>(q - n));
        }
        convolver.process(engine.sync);
        for (int c = 0; c < numChannels; ++c)
            std::memcpy(out[c] + offset, convolver.outdata(static_cast<uint32_t>(c)), sizeof(float) * static_cast<size_t>(n));
    }
}

void CabinetConvolver::retire(Engine* engine)
{
    if (engine == nullptr)
        return;
    Engine* expected = nullptr;
    if (!retired.compare_exchange_strong(expected, engine))
        leaving = engine;
}

void CabinetConvolver::process(float* const* buffers, int frames)
{
    if (leaving != nullptr)
    {
        Engine* waiting = leaving;
        leaving = nullptr;
        retire(waiting);
    }
    // A new response is taken only once the last one has been handed back.
    if (incoming == nullptr && leaving == nullptr)
        if (Engine* next = pending.exchange(nullptr, std::memory_order_acquire))
        {
            incoming = next;
            warmUpLeft = next->convolver ? next->warmUpFrames : 0;
            fadePosition = 0;
        }

    const bool activeWet = active != nullptr && active->convolver;
    if (incoming == nullptr)
    {
        if (activeWet)
            runEngine(*active, buffers, buffers, frames);
        return;
    }

    // Both responses hear the same dry signal; the old one is heard until the fade.
    float* dry[numChannels];
    float* next[numChannels];
    for (int c = 0; c < numChannels; ++c)
    {
        dry[c] = scratch[c].data();
        next[c] = incomingOut[c].data();
        std::memcpy(dry[c], buffers[c], sizeof(float) * static_cast<size_t>(frames));
    }
    if (incoming->convolver)
        runEngine(*incoming, dry, next, frames);
    else
        for (int c = 0; c < numChannels; ++c)
            std::memcpy(next[c], dry[c], sizeof(float) * static_cast<size_t>(frames));
    if (activeWet)
        runEngine(*active, dry, buffers, frames);

    if (warmUpLeft > 0)
    {
        warmUpLeft -= frames;
        return;
    }
    const float step = 1.0f / static_cast<float>(fadeFrames);
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = buffers[c];
        const float* in = next[c];
        int position = fadePosition;
        for (int i = 0; i < frames; ++i, ++position)
        {
            const float t = position >= fadeFrames ? 1.0f : static_cast<float>(position) * step;
            out[i] += t * (in[i] - out[i]);
        }
    }
    fadePosition += frames;
    if (fadePosition >= fadeFrames)
    {
        finished.store(incoming->generation);
        retire(active);
        active = incoming;
        incoming = nullptr;
    }
}

} // namespace tarvex
