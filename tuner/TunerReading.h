#pragma once

#include <string>

namespace tarvex {

// What the tuner shows: a frequency, the nearest equal-tempered note to it
// (MIDI numbering: 69 is A4, 60 is C4) and how far from that note it is.
// A plain value, for any thread.
struct TunerReading
{
    static constexpr double defaultReferenceHz = 440.0;
    static constexpr double minReferenceHz = 430.0;
    static constexpr double maxReferenceHz = 450.0;
    // What the user is told is in tune; a trained ear hears about 5 cents.
    static constexpr double inTuneCents = 2.0;

    double frequency = 0.0;
    int note = 69;
    // From -50 to +50: the nearest note is always the one named.
    double cents = 0.0;

    // The note `frequency` is nearest to, with A4 at `referenceHz`.
    static TunerReading of(double frequency, double referenceHz = defaultReferenceHz);
    // "E2", "A4", "C#3": sharps, octaves numbered as C4 = middle C.
    static std::string noteName(int note);

    std::string getName() const { return noteName(note); }
    bool isInTune() const;
};

} // namespace tarvex
