#include "tuner/Tuner.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {

int powerOfTwoNearest(double frames)
{
    return 1 << std::max(0, static_cast<int>(std::lround(std::log2(std::max(frames, 1.0)))));
}

double centsBetween(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

} // namespace

struct Tuner::Detection
{
    aubio_pitch_t* pitch = nullptr;
    fvec_t* input = nullptr;
    fvec_t* output = nullptr;

    Detection(const TunerDetector& detector, int bufferFrames, int hopFrames, double sampleRate)
    {
        pitch = new_aubio_pitch(detector.method.c_str(), static_cast<uint_t>(bufferFrames),
                                static_cast<uint_t>(hopFrames), static_cast<uint_t>(std::lround(sampleRate)));
        input = new_fvec(static_cast<uint_t>(hopFrames));
        output = new_fvec(1);
        if (pitch != nullptr)
        {
            aubio_pitch_set_unit(pitch, "Hz");
            aubio_pitch_set_silence(pitch, silenceDb);
        }
    }

    ~Detection()
    {
        if (pitch != nullptr)
            del_aubio_pitch(pitch);
        del_fvec(input);
        del_fvec(output);
    }
};

Tuner::Tuner(double rate, const TunerDetector& chosen)
    : sampleRate(rate), detector(chosen),
      bufferFrames(powerOfTwoNearest(chosen.bufferFrames * rate / 48000.0)),
      hopFrames(std::max(1, bufferFrames / std::max(1, chosen.bufferFrames / std::max(1, chosen.hopFrames)))),
      fifo(static_cast<int>(fifoSeconds * rate))
{
    restart();
}

Tuner::~Tuner() = default;

void Tuner::setOn(bool shouldBeOn)
{
    if (shouldBeOn == isOn())
        return;
    on.store(shouldBeOn, std::memory_order_release);
    if (shouldBeOn)
        restart();
}

void Tuner::setReferenceHz(double hz)
{
    referenceHz = std::clamp(hz, TunerReading::minReferenceHz, TunerReading::maxReferenceHz);
    if (reading)
        reading = TunerReading::of(reading->frequency, referenceHz);
}

void Tuner::restart()
{
    // aubio's detector keeps its last buffer with no way to clear it: a new
    // one starts from silence.
    detection = std::make_unique<Detection>(detector, bufferFrames, hopFrames, sampleRate);
    fifo.discard();
    droppedSeen = fifo.getDropped();
    inputFill = 0;
    settleHops = 0;
    noteHops = 0;
    lastHz = 0.0;
    forgetNote();
}

void Tuner::poll()
{
    if (detection->pitch == nullptr)
        return;
    while (fifo.getReadable() > 0)
    {
        inputFill += fifo.read(detection->input->data + inputFill, hopFrames - inputFill);
        // A gap in the stream: the detections wait until the buffer has
        // passed it, and the hop being filled straddles it anyway.
        const uint64_t dropped = fifo.getDropped();
        if (dropped != droppedSeen)
        {
            droppedSeen = dropped;
            settleHops = bufferFrames / hopFrames;
            runLength = 0;
        }
        if (inputFill < hopFrames)
            break;
        analyseHop();
        inputFill = 0;
    }
}

void Tuner::analyseHop()
{
    ++hops;
    aubio_pitch_do(detection->pitch, detection->input, detection->output);
    const double hz = detection->output->data[0];
    bool detected = hz >= lowestHz && hz <= highestHz &&
                    aubio_pitch_get_confidence(detection->pitch) >= minConfidence;
    // A window that still holds the silence or the note before reads a few
    // cents off: detections count once the window has only the new note.
    const bool loud = aubio_silence_detection(detection->input, silenceDb) == 0;
    noteHops = loud ? noteHops + 1 : 0;
    if (detected && lastHz > 0.0 && std::abs(centsBetween(hz, lastHz)) > 50.0)
        noteHops = 1;
    lastHz = detected ? hz : 0.0;
    detected = detected && noteHops >= bufferFrames / hopFrames && settleHops == 0;
    settleHops = std::max(0, settleHops - 1);

    if (!detected)
    {
        // Before a reading, the hops that start one must follow each other.
        if (!reading)
            runLength = 0;
        else if (++unconfirmedHops >= holdHops)
            forgetNote();
        return;
    }
    // A detection far from the run begins another one: a new note, or the
    // string turned; the reading shown holds until the new run is steady.
    const double runLimit = reading && runLength >= steadyHops ? followCents : steadyCents;
    if (runLength > 0 && std::abs(1200.0 * (std::log2(hz) - runMeanLog2())) > runLimit)
    {
        runLength = 0;
        if (reading && ++unconfirmedHops >= holdHops)
            reading.reset();
    }
    run[static_cast<size_t>(runLength % averageHops)] = std::log2(hz);
    ++runLength;
    if (runLength >= steadyHops)
    {
        reading = TunerReading::of(std::exp2(runMeanLog2()), referenceHz);
        unconfirmedHops = 0;
    }
}

void Tuner::forgetNote()
{
    runLength = 0;
    unconfirmedHops = 0;
    reading.reset();
}

double Tuner::runMeanLog2() const
{
    const int count = std::min(runLength, averageHops);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += run[static_cast<size_t>(i)];
    return sum / count;
}

} // namespace tarvex
