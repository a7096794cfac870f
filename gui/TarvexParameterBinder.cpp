#include "gui/TarvexParameterBinder.h"

namespace tarvex {

TarvexParameterBinder::TarvexParameterBinder()
{
    bindParameter(11, 0); // "Power": footswitch
    bindParameter(1, 1); // "Gain"
    bindParameter(7, 2); // "Shape": toggle switch
    bindParameter(2, 3); // "Bass"
    bindParameter(3, 4); // "Lo Mids"
    bindParameter(4, 5); // "Hi Mids"
    bindParameter(5, 6); // "Treble"
    bindParameter(6, 7); // "Volume"
}

const TarvexParameterBinder& TarvexParameterBinder::getInstance()
{
    static const TarvexParameterBinder instance;
    return instance;
}

} // namespace tarvex
