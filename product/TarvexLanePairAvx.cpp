// The stereo kernel compiled for AVX. Only this file's kernels take the AVX target: every
// header they need comes first, so that no inline function shared with the rest of the
// program is compiled for AVX here. No FMA: the lanes must round as the scalar chain.

#include "dsp/circuit/TablePairLanes.h"
#include "dsp/simd/AvxLanes.h"
#include "product/Tarvex.h"
#include "product/TarvexLanePair.h"

#include <cstddef>
#include <utility>

#pragma GCC push_options
#pragma GCC target("avx")

#include "product/TarvexLaneKernels.h"

namespace tarvex {

void TarvexLanePair::runStereoStepsAvx(Tarvex* const* preamps, const double* const* in, double* const* out, int begin,
                                       int end, MonoPending* pending)
{
    runSkewedSteps<AvxLanes>(preamps, in, out, begin, end, pending);
}

} // namespace tarvex

#pragma GCC pop_options
