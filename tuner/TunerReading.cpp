/*
 * Turns a frequency into its nearest equal-tempered MIDI note and the offset in cents from it, and
 * names MIDI notes.
 */
#include "tuner/TunerReading.h"

#include <cmath>

namespace tarvex {

TunerReading TunerReading::of(double frequency, double referenceHz)
{
    TunerReading reading;
    reading.frequency = frequency;
    // Cents from A4. At 440 Hz, 82.41 Hz gives about -2900, so the note is 69 - 29 = 40 (E2) and
    // cents is near 0.
    const double fromA4 = 1200.0 * std::log2(frequency / referenceHz);
    reading.note = 69 + static_cast<int>(std::lround(fromA4 / 100.0));
    reading.cents = fromA4 - 100.0 * (reading.note - 69);
    return reading;
}

std::string TunerReading::noteName(int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Floor division, so that notes below C-1 still name their octave.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    return names[note - 12 * (octave + 1)] + std::to_string(octave);
}

bool TunerReading::isInTune() const
{
    return std::abs(cents) <= inTuneCents;
}

} // namespace tarvex
