#include "gui/GUIWrapperParameterBinder.h"

namespace tarvex {

GUIWrapperParameterBinder::GUIWrapperParameterBinder()
{
    bindParameter(0, 0); // "Input level": INPUT knob
    bindParameter(8, 1); // "Output level": OUTPUT knob
    bindParameter(9, 2); // "Oversampling": OVERSAMPLING menu
    bindParameter(10, 3); // "Mode": ROUTING menu
}

const GUIWrapperParameterBinder& GUIWrapperParameterBinder::getInstance()
{
    static const GUIWrapperParameterBinder instance;
    return instance;
}

} // namespace tarvex
