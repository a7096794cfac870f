#pragma once

#include "dsp/filters/BaseFilter.h"

namespace tarvex {

// Gives the sections of a freshly factorised cascade the histories of the
// cascade that ran until now, so that the signal continues without a jump.
// Sections of equal order copy; a biquad's history is split over two adjacent
// first-order sections (solving for the signal between them) and two
// first-order histories merge into one biquad. May reorder `newSections`,
// which leaves the cascade's transfer function unchanged. New sections left
// without an old partner keep their cleared state. Audio thread; no allocation.
void handOverCascadeState(TBaseFilter<double>** newSections, int newCount,
                          TBaseFilter<double>* const* oldSections, int oldCount);

} // namespace tarvex
