#pragma once

#include "rig/ImpulseResponse.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvex {

// The cabinet stage: both output channels through an impulse response by
// partitioned convolution (zita-convolver), with a response that can be
// replaced while audio runs.
//
// Latency: none while every block is a multiple of the quantum prepare()
// chose (the largest power of two, at least 64, dividing the block size): the
// first partition is as long as the quantum and is computed inside
// process(), the longer ones on the library's worker threads. Block sizes
// with no such divisor run through a 64-frame FIFO (getLatency() says so).
// In the first mode a shorter last block is padded with silence, which
// suits only the end of a stream.
//
// A new response is read, resampled, normalised and planned off the audio
// thread and handed over through an atomic slot; the audio thread runs it
// silently for a while to fill its history, then cross-fades to it, and
// hands the old one back to be freed off the audio thread (collectRetired()).
// "Off" is a response like any other, so switching it is faded too.
//
// Threads: prepare() while no block runs (under the host's processing gate);
// load(), unload(), setOffline() and setWorkerPriority() from any thread but
// the audio thread (they serialise among themselves); collectRetired() from
// one non-audio thread now and then; process() on the audio thread, which
// allocates nothing and takes no lock.
class CabinetConvolver
{
public:
    static constexpr int numChannels = 2;
    static constexpr int fifoQuantum = 64;
    static constexpr double crossfadeSeconds = 0.020;
    // A new response runs unheard for up to this long (its own length at
    // most) before the cross-fade, so it fades in with a full history.
    static constexpr double warmUpSeconds = 0.100;
    // The longest partition, by the response's length: at 64-frame periods
    // 1024 costs least up to about half a second, 4096 beyond (RigBench's
    // BM_CabinetPartitions races them; the library's levels grow fourfold, so
    // 2048 and 8192 cost more than either).
    static int maxPartitionFor(int frames) { return frames <= 32768 ? 1024 : 4096; }
    // What loading waits for the convolver's worker threads to start.
    static constexpr std::chrono::milliseconds workerStartTime{ 100 };

    CabinetConvolver();
    ~CabinetConvolver();
    CabinetConvolver(const CabinetConvolver&) = delete;
    CabinetConvolver& operator=(const CabinetConvolver&) = delete;

    // Rebuilds the current response for the new rate and block size, at once
    // and without a fade. No block may run meanwhile.
    RigOutcome prepare(double sampleRate, int blockSize);

    // Offline rendering: every block waits for the worker threads, so that the
    // result never depends on timing. Takes effect with the next response.
    void setOffline(bool offline);
    // The worker threads' priority and policy (sched.h) for the next responses:
    // a real-time host passes its process thread's priority minus one and
    // SCHED_FIFO. Where the system refuses them, the workers run as normal threads.
    void setWorkerPriority(int priority, int policy);

    // Resamples `response` to the prepared rate, normalises it, plans its
    // convolution and hands it to the audio thread. On failure nothing changes.
    RigOutcome load(ImpulseResponse response);
    // Fades to the dry signal and frees the response.
    void unload();
    // The name of the response last loaded, empty when off.
    std::string getResponseName() const;
    bool isOff() const;

    // Frees what the audio thread has handed back.
    void collectRetired();
    // True once the audio thread has taken the last response handed to it and
    // finished fading to it (tests and the renderer).
    bool isSettled() const;

    int getLatency() const { return latency; }
    // The rate prepare() was given.
    double getSampleRate() const;

    // Audio thread: both channels in place.
    void process(float* const* buffers, int frames);
    // Audio thread: true when process() would leave the buffers untouched
    // (off, nothing pending or fading).
    bool isBypassed() const;

private:
    struct Engine;

    std::unique_ptr<Engine> build(const ImpulseResponse& source, RigOutcome& outcome) const;
    void handOver(std::unique_ptr<Engine> engine);
    void retire(Engine* engine);
    void runEngine(Engine& engine, const float* const* in, float* const* out, int frames);

    // Loading side, under `loading`.
    mutable std::mutex loading;
    std::shared_ptr<const ImpulseResponse> source;
    double sampleRate = 48000.0;
    int blockSize = 64;
    int quantum = 64;
    bool fifoMode = false;
    int latency = 0;
    bool offline = false;
    int workerPriority = 0;
    int workerPolicy = 0;

    // Handed over: loading side to audio thread, and back.
    std::atomic<Engine*> pending{ nullptr };
    std::atomic<Engine*> retired{ nullptr };
    // Counts of responses handed over and of those the audio thread has
    // finished fading to; equal when settled.
    std::atomic<uint64_t> handedOver{ 0 };
    std::atomic<uint64_t> finished{ 0 };

    // Audio thread.
    Engine* active = nullptr;
    Engine* incoming = nullptr;
    Engine* leaving = nullptr;
    int warmUpLeft = 0;
    int fadePosition = 0;
    int fadeFrames = 0;
    std::vector<float> scratch[numChannels];
    std::vector<float> incomingOut[numChannels];
};

} // namespace tarvex
