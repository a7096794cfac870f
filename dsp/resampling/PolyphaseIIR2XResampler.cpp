/*
 * Sets up the shared all-pass stage. The constructor allocates the coefficients and both channels'
 * section memories, copies the designer's (A, B) pairs, and picks the AVX pair kernel when the CPU
 * has it. The clear methods then zero the memories or the coefficients between blocks.
 */
#include "dsp/resampling/PolyphaseIIR2XResampler.h"

#include "dsp/simd/CpuFeatures.h"

#include <cstring>

namespace tarvex {

// A negative count is treated as zero. With zero sections, sections stays zero whether or not the
// empty blocks allocate.
PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::PolyphaseIIR2XResampler(const double* values, int count)
    : sections(count > 0 ? count : 0), pairKernel(supports(PairKernel::avx) ? PairKernel::avx : PairKernel::sse2)
{
    coefficients.allocate(2 * sections);
    for (int c = 0; c < numChannels; ++c)
    {
        inputMemory[c].allocate(2 * sections);
        outputMemory[c].allocate(2 * sections);
    }
    bool allocated = coefficients.getData() != nullptr;
    for (int c = 0; c < numChannels; ++c)
        allocated = allocated && inputMemory[c].getData() != nullptr && outputMemory[c].getData() != nullptr;
    if (!allocated)
    {
        // Without storage the stage degrades to plain sample repetition / pair averaging.
        sections = 0;
        return;
    }
    // Copies 2·sections doubles, so values must hold that many.
    std::memcpy(coefficients.getData(), values, sizeof(double) * 2 * static_cast<size_t>(sections));
}

bool PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::supports(PairKernel kernel) noexcept
{
    // SSE2 is always available; only AVX needs the CPU check.
    return kernel != PairKernel::avx || cpuHasAvx();
}

void PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::clearState()
{
    for (int c = 0; c < numChannels; ++c)
    {
        // The guard keeps memset off memories that hold no pairs.
        if (sections > 0)
        {
            std::memset(inputMemory[c].getData(), 0, sizeof(double) * 2 * static_cast<size_t>(sections));
            std::memset(outputMemory[c].getData(), 0, sizeof(double) * 2 * static_cast<size_t>(sections));
        }
    }
}

void PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::clearCoefficients()
{
    if (sections > 0)
        std::memset(coefficients.getData(), 0, sizeof(double) * 2 * static_cast<size_t>(sections));
}

void PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::setBlockSize(int) {}

} // namespace tarvex
