#include "product/editor/TarvexParameterBinder.h"

#include "product/Tarvex.h"
#include "product/TarvexApplicationCore.h"

namespace tarvex {

TarvexParameterBinder::TarvexParameterBinder()
{
    // One control per preamp parameter, in tag order: "Power" (footswitch),
    // "Gain", "Shape" (toggle switch), "Bass", "Lo Mids", "Hi Mids", "Treble",
    // "Volume".
    for (int32_t tag = 0; tag < Tarvex::numParameters; ++tag)
        for (int32_t index = 0; index < TarvexApplicationCore::NumParameters; ++index)
            if (TarvexApplicationCore::preampIndexOf(index) == tag)
                bindParameter(index, tag);
}

const TarvexParameterBinder& TarvexParameterBinder::getInstance()
{
    static const TarvexParameterBinder instance;
    return instance;
}

} // namespace tarvex
