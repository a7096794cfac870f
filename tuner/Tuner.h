#pragma once

#include "core/Uncopyable.h"
#include "tuner/SampleFifo.h"
#include "tuner/TunerReading.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvex {

// An aubio pitch method and its sizes at 48 kHz; other rates scale the sizes
// to the nearest power of two, so that they cover the same time. The default
// is chosen by bench/TunerBench.cpp.
struct TunerDetector
{
    std::string method = "yinfast";
    int bufferFrames = 4096;
    int hopFrames = 1024;
};

// The tuner's pitch detection: the audio thread hands it the DI through a
// lock-free FIFO; the main loop calls poll(), which runs aubio's YIN detector
// on every whole hop that has arrived and updates the reading.
//
// Why poll() rather than a thread of its own: the analysis of one hop costs
// well under a millisecond (bench/TunerBench.cpp), the program's main loop
// already wakes on a timeout for the rig's loads, and the reading is then
// made and shown on one thread, with nothing to hand over between threads.
// The FIFO holds over a second, so a main loop held up by a redraw costs no
// samples; when it does drop some, the analysis starts again after the gap.
//
// A hop gives a detection when it is louder than `silenceDb` (which keeps
// out a single coil's mains hum, around -60 dBFS, and the interface's
// noise), the detector is at least `minConfidence` sure of it, it lies
// between `lowestHz` and `highestHz`, and the detector's whole buffer has
// heard the note: the hops since the sound began, or since the detection
// moved by more than a semitone, cover the buffer (a window holding silence
// or the previous note reads a few cents off).
//
// The reading is "steady", and shown, once `steadyHops` successive hops have
// detected frequencies within `steadyCents` of each other. Further
// detections within `followCents` of the run's mean join the run, and the
// reading shows the mean (in cents) of its last `averageHops`: a ringing
// note's tail, where the noise floor scatters single hops by several cents,
// reads as steadily as its start. A detection further off starts another
// run (a new note, a string being turned), which replaces the reading once
// it is steady itself. The reading goes once `holdHops` hops in a row have
// not confirmed it (silence, a chord, a pick scrape), so a single doubtful
// hop does not make it flicker.
//
// Threads: pushSamples() on the audio thread (copies only: no allocation,
// lock or system call); everything else on the main thread.
class Tuner : private Uncopyable
{
public:
    static constexpr float silenceDb = -50.0f;
    // Not higher: a freshly plucked string's waveform changes from period to
    // period, which keeps aubio's confidence between 0.92 and 0.99 for its
    // first few hundred milliseconds. The noise floor's scatter is averaged
    // out instead (averageHops).
    static constexpr float minConfidence = 0.9f;
    static constexpr double lowestHz = 27.5;
    static constexpr double highestHz = 4200.0;
    static constexpr int steadyHops = 2;
    static constexpr double steadyCents = 3.0;
    static constexpr double followCents = 20.0;
    static constexpr int averageHops = 6;
    static constexpr int holdHops = 3;
    // How often the main loop should poll while the tuner is on.
    static constexpr int pollMilliseconds = 10;
    // The FIFO's length, in seconds of DI.
    static constexpr double fifoSeconds = 1.5;

    // Main thread; allocates. The tuner starts off.
    explicit Tuner(double sampleRate, const TunerDetector& detector = TunerDetector());
    ~Tuner();

    // Audio thread: the DI of one period, before any processing. Does
    // nothing while the tuner is off.
    void pushSamples(const float* di, int frames)
    {
        if (on.load(std::memory_order_acquire))
            fifo.write(di, frames);
    }

    // Main thread. Switching on starts from fresh samples, with no reading.
    void setOn(bool shouldBeOn);
    bool isOn() const { return on.load(std::memory_order_relaxed); }
    // Main thread. Clamped to [minReferenceHz, maxReferenceHz].
    void setReferenceHz(double hz);
    double getReferenceHz() const { return referenceHz; }

    // Main thread. Analyses every whole hop that has arrived.
    void poll();
    // Main thread. The steady reading, or nothing.
    const std::optional<TunerReading>& getReading() const { return reading; }

    // For the bench and tests: the sizes at this rate, and the hops analysed.
    int getBufferFrames() const { return bufferFrames; }
    int getHopFrames() const { return hopFrames; }
    int64_t getHops() const { return hops; }
    uint64_t getDroppedSamples() const { return fifo.getDropped(); }

private:
    void restart();
    void analyseHop();
    void forgetNote();
    double runMeanLog2() const;

    const double sampleRate;
    const TunerDetector detector;
    int bufferFrames = 0;
    int hopFrames = 0;
    SampleFifo fifo;
    std::atomic<bool> on{ false };

    // aubio's detector and its vectors, kept out of this header.
    struct Detection;
    std::unique_ptr<Detection> detection;
    int inputFill = 0;
    uint64_t droppedSeen = 0;

    double referenceHz = TunerReading::defaultReferenceHz;
    // Hops still to pass before the detector's buffer holds only samples
    // after a restart or a gap.
    int settleHops = 0;
    // Loud hops in a row, counted from the last change of note.
    int noteHops = 0;
    // The last hop's frequency, whether or not it counted.
    double lastHz = 0.0;
    // The current run of detections that agree, as log2 of the frequency:
    // the last `averageHops` of them, by position modulo averageHops.
    std::array<double, averageHops> run{};
    int runLength = 0;
    int unconfirmedHops = 0;
    std::optional<TunerReading> reading;
    int64_t hops = 0;
};

} // namespace tarvex
