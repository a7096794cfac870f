#pragma once

#include "rig/ImpulseResponse.h"

#include <string>
#include <vector>

namespace tarvex {

// A guitar loudspeaker in its cabinet, close-miked: the model the built-in
// cabinets' impulse responses are made from.
//
//  - Low end: the speaker's resonance in the box as a second-order high-pass
//    (a closed box raises it and its Q, a bump near resonance); an open back
//    adds a first-order high-pass where front and back waves cancel.
//  - Cone break-up: peaking and dipping resonances between 1 and 6 kHz.
//  - High roll-off: a fourth-order low-pass (Butterworth) near 5 kHz plus the
//    cone's mass, tens of dB down by 10 kHz.
//  - Microphone: on the cone's axis a presence lift; off axis a first-order
//    low-pass that darkens the top octave.
//
// The magnitude is evaluated from these analog prototypes at each frequency
// and turned into a minimum-phase response (real cepstrum), which is how a
// close microphone hears a cabinet, less the room.
struct CabinetModel
{
    struct Resonance
    {
        double hz;
        double gainDb;
        double q;
    };

    const char* name;
    // Low end.
    double resonanceHz;
    double resonanceQ;
    // 0 for a closed back.
    double openBackHz;
    // High roll-off.
    double lowPassHz;
    // Microphone: 0 for on axis, else the off-axis low-pass's corner.
    double offAxisHz;
    std::vector<Resonance> breakUp;
};

// The built-in cabinets, in menu order; the first is the default.
const std::vector<CabinetModel>& builtInCabinets();
// By name, ignoring case; null when there is none.
const CabinetModel* findBuiltInCabinet(const std::string& name);

// The model's magnitude at `hz`, linear.
double cabinetMagnitude(const CabinetModel& model, double hz);

// The model's minimum-phase impulse response at `sampleRate`, mono, about
// 85 ms long with a faded tail, named after the model. Not real-time.
ImpulseResponse renderCabinet(const CabinetModel& model, double sampleRate);

} // namespace tarvex
