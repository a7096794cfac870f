#pragma once

namespace tarvex {

// Makes FFTW's planner safe to call from several threads at once, once per
// process, before the first plan: the convolver plans and frees its FFTs on
// whichever thread loads or retires a response, and the cabinets' own FFTs
// are planned on the loader's thread.
void makeFftwPlannerThreadSafe();

} // namespace tarvex
