#pragma once

namespace tarvex {

// Vector instruction set a DSP kernel is written for. SSE2 is the x86-64
// baseline, so it needs no compiler flags.
enum class InstructionSet : int
{
    SSE2 = 1
};

} // namespace tarvex
