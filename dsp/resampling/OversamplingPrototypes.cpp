/*
 * Builds the three preamp stages once, on first call, as a function-local static that every later
 * call returns by reference.
 */
#include "dsp/resampling/OversamplingPrototypes.h"

namespace tarvex {

const Array<PolyphaseIIRPrototype<double>>& OversamplingPrototypes::getPreampPrototypes()
{
    static const Array<PolyphaseIIRPrototype<double>> prototypes = [] {
        Array<PolyphaseIIRPrototype<double>> stages(3);
        stages.add(firstStage);
        stages.add(secondStage);
        stages.add(thirdStage);
        return stages;
    }();
    return prototypes;
}

} // namespace tarvex
